/*
 * Forwards stage and error reports to the installer's listener when one exists, and asks a
 * worker's questions through the same error channel, then blocks for the answer.
 */
#include "engine/TaskReports.h"

#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"

void ReportStageTo(CInstaller& owner, EngineStage code)
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportStage(code);
}

void ReportErrorTo(CInstaller& owner, EngineError code, const wxString& text, bool offer_report, int extra)
{
    if (CEngineListener* listener = owner.Listener()) listener->ReportError(code, text, offer_report, false, extra);
}

int AskQuestion(CInstallerThread& worker, EngineError code, const wxString& text, bool offer_report)
{
    CEngineListener* listener = worker.Owner().Listener();
    // A worker that has been stopped asks nothing and answers Cancel at once.
    if (listener == nullptr || !worker.KeepGoing()) return ANSWER_CANCEL;
    listener->ReportError(code, text, offer_report, true, kNoExtra);
    const int answer = worker.WaitForAnswer();
    // A stop that arrives during the wait overrides whatever answer came back.
    return worker.KeepGoing() ? answer : ANSWER_CANCEL;
}
