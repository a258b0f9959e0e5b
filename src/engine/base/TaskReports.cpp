/*
 * Thin wrappers that send stage, error and question reports to the task context's listener, and do
 * nothing when there is none.
 */
#include "engine/base/TaskReports.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CInstallerThread.h"

void ReportStageTo(const CTaskContext& owner, EngineStage code)
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportStage(code);
}

void ReportErrorTo(const CTaskContext& owner, EngineError code, const wxString& text, bool offer_report, int extra)
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportError(code, text, offer_report, false, extra);
}

int AskQuestion(CInstallerThread& worker, EngineError code, const wxString& text, bool offer_report)
{
    CEngineListener* listener = worker.Context().Listener();
    // A missing listener or a worker already stopped answers Cancel at once, so nothing waits.
    if (listener == nullptr || !worker.KeepGoing()) return ANSWER_CANCEL;
    // The fourth argument, true, marks this error report as a question.
    listener->ReportError(code, text, offer_report, true, kNoExtra);
    const int answer = worker.WaitForAnswer();
    // A worker stopped while waiting answers Cancel, whatever WaitForAnswer returned.
    return worker.KeepGoing() ? answer : ANSWER_CANCEL;
}
