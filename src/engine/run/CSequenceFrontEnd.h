#pragma once
// What an installation sequence (CInstallSequence) tells its front end: the wizard's progress
// page or tarnwick-install's console. The sequence decides what runs next; the front end only
// shows and asks.
//
// Threads: every call comes on the front end's own thread (the GUI's main thread for a page),
// from inside CInstallSequence::Start, HandleEvent, Answer or Cancel. The engine's reports reach
// that thread as CEngineEvents that the front end queued to itself (CEngineEventPoster) and
// hands to the sequence; no call comes from a worker thread.
#include "engine/base/CEngineEvent.h"

#include <wx/string.h>

// The part of the installation that runs; each one starts one engine task (or, for the record,
// none).
enum SequenceStep : int {
    STEP_LOCATION_CHECK,   // the install location: the folder, then the server test (task 2)
    STEP_WEB_SERVER_TEST,  // the HTTP test and the server capabilities (task 6)
    STEP_UPLOAD,           // the package upload with its permission pass (task 0)
    STEP_LOCAL_UNPACK,     // the local unpack (task 1)
    STEP_LOADER_CHECK,     // the Loader check and installation (task 4)
    STEP_POST_INSTALL,     // the post-install script (task 10)
    STEP_TIDY,             // the removal of temporary files (task 5)
    STEP_SAVE_RECORD,      // the installation record (no task)
    STEP_ROLL_BACK,        // going back: the removal of what the run made (task 3), or an
                           // upgrade's roll-back to the old version (task 11)
    STEP_UPGRADE,          // the upgrade or repair of an earlier installation, or its roll-back (task 11)
};

enum SequenceQuestionKind : int {
    QUESTION_RETRY,                  // an error of the failed task: Yes runs it again, No gives up
    QUESTION_ERROR_REPORT,           // the error-report step (error dialog, offer to send the log)
    QUESTION_MESSAGE,                // an error that only needs OK; the sequence then goes on
    QUESTION_WORKER_YES_NO,          // a worker's own Yes/No question (e.g. "Settings changed.")
    QUESTION_CREATE_FOLDER,          // the local install folder does not exist: create it?
    QUESTION_INSTALL_INTO_EXISTING,  // the install folder on the server holds files: go on?
    QUESTION_TRUST_CERTIFICATE,      // the FTP server's certificate does not verify: trust exactly
                                     // this one (Yes pins its fingerprint and tests again)?
    QUESTION_TRUST_HOST_KEY,         // the SFTP server's host key is not known: trust exactly this
                                     // one (Yes pins its fingerprint and tests again)?
};

enum SequenceButtons : int { BUTTONS_OK, BUTTONS_YES_NO, BUTTONS_OK_CANCEL };

struct SequenceQuestion {
    SequenceQuestionKind kind = QUESTION_MESSAGE;
    SequenceButtons buttons = BUTTONS_OK;
    wxString caption;  // the package name
    wxString text;     // translated, ready to show
    // The engine report behind it (QUESTION_RETRY, QUESTION_ERROR_REPORT, QUESTION_MESSAGE):
    // its error code, whether to offer sending the log, whether the worker waits for the answer.
    int error_code = -1;
    bool offer_report = false;
    bool needs_answer = false;
};

enum SequenceNoticeKind : int {
    NOTICE_ERROR,                // a failure to report (the console prints it on stderr)
    NOTICE_WEB_ADDRESS_FOUND,    // text: the web address the server test found (no credentials)
    NOTICE_NO_WEB_SERVER,        // text: why the web server tasks are left out
    NOTICE_LOADER_HELPER_PAGE,   // text: the Loader helper page's address (no credentials) to open
    NOTICE_CONNECTIONS_REDUCED,  // text: the new number of FTP connections after error 240
    NOTICE_WEB_LOGIN_NEEDED,     // text: the web server asks for a user name and password (HTTP test)
    NOTICE_FTP_UNENCRYPTED,      // text: the FTP server offers no TLS; the password travels unencrypted
    NOTICE_SCRIPT_OUTPUT,        // text: what the post-install script printed (also in the log)
    NOTICE_POST_INSTALL_PAGE,    // text: the interactive post-install script's address (no
                                 // credentials), for the user to open
    NOTICE_UPGRADE_SUMMARY,      // text: what the upgrade or repair added, replaced, removed and kept
                                 // (also in the log), or that it was rolled back
};

enum SequenceOutcome : int {
    OUTCOME_INSTALLED,  // every task ended well (RemainingTasks tells whether some were left
                        // for later because the web server was not running yet)
    OUTCOME_FAILED,     // the user gave up after an error (the temporary files are removed first
                        // unless the error forbids it)
    OUTCOME_CANCELLED,  // CInstallSequence::Cancel ended it
    OUTCOME_ROLLED_BACK,  // CInstallSequence::RollBack removed what the run made (a failure to
                          // remove all of it was shown as NOTICE_ERROR)
};

class CSequenceFrontEnd {
public:
    virtual ~CSequenceFrontEnd() = default;

    // The sequence started the task of a step. task_line is the step's translated task line
    // ("Transferring Package", "Running the post-install script"), or empty for the record,
    // which starts no task; the task's stage reports may name it more closely later. Both bars
    // start again at 0.
    virtual void ShowStep(SequenceStep step, const wxString& task_line) = 0;
    // The engine's stage report (EngineStage code) with the task line it stands for, or an empty
    // line when the code leaves the task line as it is. The Loader transfer's line counts the
    // attempts (" (attempt 2)").
    virtual void ShowStage(int code, const wxString& task_line) = 0;
    // The engine's progress report, as it came.
    virtual void ShowProgress(const CEngineEvent& report) = 0;
    // A question. The front end shows it and, now or later, calls CInstallSequence::Answer with
    // ANSWER_OK (OK / Yes) or ANSWER_CANCEL (Cancel / No). At most one question is open; until it
    // is answered the sequence starts nothing.
    virtual void Ask(const SequenceQuestion& question) = 0;
    // Something to show that needs no answer.
    virtual void ShowNotice(SequenceNoticeKind kind, const wxString& text) = 0;
    // The sequence has ended: no worker of it runs, and no further call comes.
    virtual void Finished(SequenceOutcome outcome) = 0;
};
