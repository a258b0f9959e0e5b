#pragma once
// Reports of the web server tasks to the engine's listener, and the question channel: a question
// is an error report with needs-answer set, after which the worker waits for AnswerQuestion.
// Called on the worker's thread. Without a listener nothing is shown and a question counts as
// Cancel, so a worker never waits for an answer that nobody can give.
#include <wx/string.h>

class CInstaller;
class CInstallerThread;

void ReportStageTo(CInstaller& owner, int code);
void ReportErrorTo(CInstaller& owner, int code, const wxString& text, bool offer_report, int extra = -1);
// ANSWER_OK or ANSWER_CANCEL.
int AskQuestion(CInstallerThread& worker, int code, const wxString& text, bool offer_report);
