#pragma once
// The Yes/No questions a worker asks before it deletes anything (e.g. "Settings changed.").
// AskYesNo is called on the worker thread and must return at once, without touching a window:
// the GUI queues the question to its main thread (CEngineEventPoster does), the unattended
// installer answers from its options. The answer comes back through CInstaller::AnswerQuestion
// with 0 for Yes and 2 for No; the worker waits for it (a cancel wakes it with No).
#include <wx/string.h>

class CQuestionListener {
public:
    virtual ~CQuestionListener() = default;
    virtual void AskYesNo(const wxString& caption, const wxString& text) = 0;
};
