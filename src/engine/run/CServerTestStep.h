#pragma once
// The server test as its front ends drive it (the wizard's FTP account page, the installation
// sequence that tarnwick-install runs): the removal of what earlier details left before the
// details are tested again, the start of task 2, and the rules that follow its reports: the TLS
// step once the connection stood, the certificate question and its pin, the SFTP host key
// question and its pin, the question before
// installing into a folder in use, and the failure worded for the user with the field to mend.
// Every text it hands out has passed the password filter.
//
// A front end hands it the test's reports (ENGINE_EVENT_FTP_ENCRYPTION,
// ENGINE_EVENT_UNTRUSTED_CERTIFICATE, ENGINE_EVENT_UNKNOWN_HOST_KEY, ENGINE_EVENT_TEST_FAILED) and does what the returned turn
// says: show a notice, ask a question (then call Answer), or show the failure.
//
// Threads: the front end's own thread; the workers' reports reach it through a
// CEngineEventPoster.
#include "engine/run/CSequenceFrontEnd.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/FtpAccountRules.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CEngineEvent;
class CEngineEventPoster;
class CInstaller;

enum class ServerTestAction { None, Notice, Ask, Fail };

struct ServerTestTurn {
    ServerTestAction action = ServerTestAction::None;
    SequenceNoticeKind notice = NOTICE_ERROR;                    // Notice
    SequenceQuestionKind question = QUESTION_INSTALL_INTO_EXISTING;  // Ask (a Yes/No question)
    ServerTestFailure failure = TEST_FAILURE_WORDED;             // Ask and Fail: what failed
    ftpaccount::Field field = ftpaccount::Field::None;           // Ask and Fail: the field to mend
    // Notice: the notice (NOTICE_FTP_UNENCRYPTED; empty when the connection is encrypted);
    // Ask: the question; Fail: the failure. Translated, the passwords hidden.
    wxString text;
    // Ask: the failure that stands when the answer is No (empty for the clash: the user chose).
    wxString refused;
};

class CServerTestStep {
public:
    explicit CServerTestStep(CInstaller& installer);

    // Takes the present details as the ones tested (a front end shows them anew).
    void RememberDetails();
    // Whether the port, the package folder name, the password, the host, the user name, the
    // folder, the protocol or the SSH key file or agent differ from the details remembered: what they left must go before they are tested.
    bool DetailsChanged() const;

    // The details differ from those tested before: they become the remembered ones, the step
    // flags and the flags of the earlier test go, the work folder gets a new name, and task 3
    // removes what the earlier details left: the application's files recorded on another account
    // or folder, each on the account it was made on, and the work folders and scripts. The files
    // recorded for the present account and folder stay (only the password was typed again).
    // reports gets the removal's stages and progress, then DONE_PREVIOUS_REMOVED with its
    // RemovalResult. False when the task could not start.
    bool StartRemoval(CEngineEventPoster& reports);
    // DONE_PREVIOUS_REMOVED: logs how the removal ended; complete only when no file of another
    // account or folder is still recorded (what did not go stays recorded for the next removal).
    void RemovalEnded(const CEngineEvent& event);

    // Starts task 2 with reports as its test listener. False when it could not start.
    bool Start(CEngineEventPoster& reports);
    // One report of the test; what the front end does next.
    ServerTestTurn OnReport(const CEngineEvent& event);
    // The answer to the turn's question (Yes: true). True when the test is to run again: the
    // clash accepted, the certificate or the host key pinned.
    bool Answer(bool yes);

private:
    ServerTestTurn Failed(const CEngineEvent& event);
    bool AnswerHostKey(bool yes);
    wxString Shown(const wxString& text) const;

    CInstaller& installer_;
    install_settings tested_;
    ServerTestFailure asked_ = TEST_FAILURE_WORDED;  // the failure whose question is open
    // The certificate the running test could not verify (its question follows the failure).
    wxString certificate_text_;
    wxString certificate_fingerprint_;
    // The SFTP host key the running test did not know (its question follows the failure).
    wxString host_key_type_;
    wxString host_key_fingerprint_;
};
