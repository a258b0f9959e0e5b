#pragma once
// Reports of the web server tasks to the engine's listener, and the question channel: a question
// is an error report with needs-answer set, after which the worker waits for AnswerQuestion.
// Called on the worker's thread. Without a listener nothing is shown and a question counts as
// Cancel, so a worker never waits for an answer that nobody can give.
#include "engine/base/EngineCodes.h"

#include <wx/string.h>

class CTaskContext;
class CInstallerThread;

void ReportStageTo(const CTaskContext& owner, EngineStage code);
void ReportErrorTo(const CTaskContext& owner, EngineError code, const wxString& text, bool offer_report,
                   int extra = kNoExtra);
// ANSWER_OK or ANSWER_CANCEL.
int AskQuestion(CInstallerThread& worker, EngineError code, const wxString& text, bool offer_report);
