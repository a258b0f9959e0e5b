#pragma once
// tarnwick-install's console front end over the installation sequence (CInstallSequence): it
// runs one fresh installation with the checks the pages make before the progress page (the
// install location, the web server test) and saves the installation record at the end. It
// prints the task lines and a progress bar and answers every question from --yes: Yes to the
// Yes/No questions, OK (try again) to the Loader step's questions as often as the sequence allows
// an unattended run, No to Retry. Configuration files are left as the package ships them, and a post-install script that
// the package runs only after the configuration is not run here (both belong to the
// configuration tool). Main thread only; the workers' reports reach it as queued engine events.
#include "ConsoleProgress.h"
#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CInstallSequence.h"
#include "engine/run/CSequenceFrontEnd.h"

#include <wx/event.h>

class CInstaller;

class CUnattendedInstaller : public wxEvtHandler, private CSequenceFrontEnd {
public:
    CUnattendedInstaller(CInstaller& installer, bool yes, ConsoleProgress& progress);

    // Runs the installation; the process's exit status: 0 done, 1 failed (message on stderr) or
    // stopped by a signal. A second stop signal ends the process at once with 128 + its number.
    int Run();

private:
    // After SIGINT, SIGTERM, SIGHUP or SIGQUIT: the sequence cancels the running task and tidies
    // before the program exits, within 60 seconds.
    void Interrupt();
    void OnEngineEvent(CEngineEvent& event);

    // CSequenceFrontEnd
    void ShowStep(SequenceStep step, const wxString& task_line) override;
    void ShowStage(int code, const wxString& task_line) override;
    void ShowProgress(const CEngineEvent& report) override;
    void Ask(const SequenceQuestion& question) override;
    void ShowNotice(SequenceNoticeKind kind, const wxString& text) override;
    void Finished(SequenceOutcome outcome) override;

    void ShowLine(const wxString& line);
    int AnswerYesNo(const wxString& question);
    int AnswerWorker(const wxString& question);
    void Fail(const wxString& text);

    CInstaller& installer_;
    bool yes_;
    ConsoleProgress& progress_;
    CEngineEventPoster poster_;
    CInstallSequence sequence_;
    wxString last_line_;
    int exit_code_ = 1;
};
