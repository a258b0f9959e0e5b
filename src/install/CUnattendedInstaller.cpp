#include "CUnattendedInstaller.h"

#include "engine/run/CInstaller.h"
#include "engine/run/RemainingTasks.h"
#include "platform/UrlEscaping.h"
#include "state/install_settings.h"
#include "translation/Translate.h"

#include <wx/filename.h>

#include <csignal>
#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace {

wxString Line(const wxString& text)
{
    wxString line = text;
    while (line.EndsWith("\n")) line.RemoveLast();
    return line;
}

void PrintOut(const wxString& text)
{
    std::printf("%s\n", static_cast<const char*>(Line(text).utf8_str()));
    std::fflush(stdout);
}

// Where the package went: the local folder, or the FTP address with the user name but never the
// password.
wxString InstalledAddress(const install_settings& settings)
{
    const wxString folder = settings.package_folder_name.empty() ? wxString() : settings.package_folder_name + "/";
    if (!settings.remote) return settings.local_dir + settings.package_folder_name + wxFILE_SEP_PATH;
    const wxString scheme = FtpUrlScheme(settings.ftp_protocol) + "://";
    const wxString address = settings.FtpDirUrl();  // scheme + host + ...
    return scheme + EscapeURLPart(settings.ftp_user) + "@" + address.Mid(scheme.length()) + folder;
}

}  // namespace

namespace {

// The signals that ask a console program to stop: interrupt (Ctrl+C), termination, a closed
// terminal and quit (Ctrl+\). All of them get the same orderly end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// How long the orderly end may take: the cancelled task's end and the tidy together.
constexpr int kOrderlyEndMs = 60000;

// The first stop signal's number: the run stops its task, tidies and exits.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int signal_number)
{
    if (g_stop_signal != 0) {
        // A second one ends the program at once, with the status a shell gives a process that a
        // signal ended (128 + its number), without the core file that SIGQUIT's default action
        // writes; the installation record still holds the work folder for the next run.
        _exit(128 + signal_number);
    }
    g_stop_signal = signal_number;
}

void SetStopHandlers(void (*handler)(int))
{
    for (int signal_number : kStopSignals) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

CUnattendedInstaller::CUnattendedInstaller(CInstaller& installer, bool yes, ConsoleProgress& progress)
    : installer_(installer), yes_(yes), progress_(progress), poster_(this), sequence_(installer, *this)
{
    Bind(EVT_ENGINE_REPORT, &CUnattendedInstaller::OnEngineEvent, this);
    Bind(EVT_ENGINE_QUESTION, &CUnattendedInstaller::OnEngineEvent, this);
}

int CUnattendedInstaller::Run()
{
    SequenceOptions options;
    options.check_location = true;
    options.test_web_server = true;
    options.save_record = true;
    // --yes tries the Loader step again a few times; without it its first question is the end.
    options.loader_retries = yes_ ? SequenceOptions::kUnattendedRetries : 0;
    g_stop_signal = 0;
    SetStopHandlers(OnStopSignal);
    sequence_.Start(poster_, options);
    sequence_.RunUntilFinished(*this, [] { return g_stop_signal != 0; });
    if (!sequence_.IsFinished()) Interrupt();
    SetStopHandlers(SIG_DFL);
    return exit_code_;
}

// Stopped from outside: the running task ends (a cancel cuts any wait it is in, on the web
// server or the FTP server), then the helper scripts and work folders go before the program
// does; the rest of the installation stays for a later run to complete or remove. Whatever is
// not done within kOrderlyEndMs is left: the installation record keeps the work folder, and the
// next run removes it first.
void CUnattendedInstaller::Interrupt()
{
    progress_.EndBar();
    std::fprintf(stderr, "%s\n", "Interrupted: removing the temporary files before exiting.");
    const bool ended = sequence_.Interrupt(kOrderlyEndMs);
    exit_code_ = 1;
    if (!ended) {
        std::fprintf(stderr, "%s\n", "The temporary files could not all be removed in time; the next run removes them.");
        std::fflush(nullptr);
        // A worker still in a wait of the FTP server: joining it could outlast the bound.
        _exit(exit_code_);
    }
}

void CUnattendedInstaller::OnEngineEvent(CEngineEvent& event)
{
    sequence_.HandleEvent(event);
}

void CUnattendedInstaller::ShowLine(const wxString& line)
{
    if (line.empty() || line == last_line_) return;
    last_line_ = line;
    progress_.Stage(line);
}

void CUnattendedInstaller::ShowStep(SequenceStep, const wxString& task_line)
{
    ShowLine(task_line);
}

void CUnattendedInstaller::ShowStage(int, const wxString& task_line)
{
    ShowLine(task_line);
}

void CUnattendedInstaller::ShowProgress(const CEngineEvent& report)
{
    progress_.Progress(report.overall_done, report.overall_total, report.rate_bytes);
}

void CUnattendedInstaller::Ask(const SequenceQuestion& question)
{
    switch (question.kind) {
        case QUESTION_WORKER_YES_NO:
        case QUESTION_CREATE_FOLDER:
        case QUESTION_INSTALL_INTO_EXISTING:
            sequence_.Answer(AnswerYesNo(question.text));
            break;
        case QUESTION_ERROR_REPORT:
            // The report's text goes to stderr when the installation gives up on it.
            sequence_.Answer(question.needs_answer ? AnswerWorker(question.text) : ANSWER_OK);
            break;
        case QUESTION_MESSAGE:
            Fail(question.text);
            sequence_.Answer(ANSWER_OK);
            break;
        case QUESTION_TRUST_CERTIFICATE:
            // Never unattended, not even with --yes: the user pins the certificate knowingly.
            progress_.EndBar();
            PrintOut(question.text);
            PrintOut("No: to trust this certificate, put its fingerprint in the settings file as "
                     "ftp-tls-fingerprint");
            sequence_.Answer(ANSWER_CANCEL);
            break;
        case QUESTION_TRUST_HOST_KEY:
            // The same for an SSH host key: never trusted unattended.
            progress_.EndBar();
            PrintOut(question.text);
            PrintOut("No: to trust this host key, put its fingerprint in the settings file as sftp-host-key "
                     "(or add the key to ~/.ssh/known_hosts)");
            sequence_.Answer(ANSWER_CANCEL);
            break;
        case QUESTION_RETRY:
            // Trying the same again unattended would only repeat the failure; the reason follows
            // on stderr.
            sequence_.Answer(ANSWER_CANCEL);
            break;
    }
}

// The Loader step's question: OK makes the worker try again. The sequence asks only as often as
// the run allows (a few times with --yes, see Run); past that it gives up with the question as
// the failure's reason.
int CUnattendedInstaller::AnswerWorker(const wxString& question)
{
    progress_.EndBar();
    PrintOut(question);
    PrintOut("--yes: OK (trying again)");
    return ANSWER_OK;
}

int CUnattendedInstaller::AnswerYesNo(const wxString& question)
{
    progress_.EndBar();
    PrintOut(question);
    PrintOut(yes_ ? "--yes: Yes" : "No (use --yes to answer Yes)");
    return yes_ ? ANSWER_OK : ANSWER_CANCEL;
}

void CUnattendedInstaller::ShowNotice(SequenceNoticeKind kind, const wxString& text)
{
    switch (kind) {
        case NOTICE_ERROR:
            Fail(text);
            break;
        case NOTICE_WEB_ADDRESS_FOUND:
            PrintOut("Web address found: " + text);
            break;
        case NOTICE_NO_WEB_SERVER:
            progress_.EndBar();
            PrintOut(text + "(no http-url in the settings: going on without the web server)");
            break;
        case NOTICE_LOADER_HELPER_PAGE:
            progress_.EndBar();
            PrintOut("Loader helper page: " + text);
            break;
        case NOTICE_WEB_LOGIN_NEEDED:
            Fail(text + "\n(give web-user in the settings file and the password in TARNWICK_WEB_PASSWORD)");
            break;
        case NOTICE_POST_INSTALL_PAGE:
            progress_.EndBar();
            PrintOut("Open to finish the installation: " + text);
            break;
        case NOTICE_FTP_UNENCRYPTED:
            progress_.EndBar();
            PrintOut("Warning: " + text);
            break;
        case NOTICE_SCRIPT_OUTPUT:
        case NOTICE_UPGRADE_SUMMARY:
            progress_.EndBar();
            PrintOut(text);
            break;
        case NOTICE_CONNECTIONS_REDUCED:
            break;
    }
}

void CUnattendedInstaller::Finished(SequenceOutcome outcome)
{
    progress_.EndBar();
    // Here only --roll-back ends rolled back, as it was asked to.
    exit_code_ = outcome == OUTCOME_INSTALLED || outcome == OUTCOME_ROLLED_BACK ? 0 : 1;
    if (outcome != OUTCOME_INSTALLED) return;
    const install_settings settings = installer_.TakeSettings();
    PrintOut("Installed into " + InstalledAddress(settings));
    // Without the web server the installation is not finished: say what a later run still does.
    const remaining_tasks remaining = RemainingTasks(installer_.Description(), settings.http_enabled, installer_.Settings().steps);
    if (remaining.loader_check)
        PrintOut("Not done yet: the check and installation of the Quorvex Loaders (run again with http-url in the "
                 "settings file once the web server runs)");
    if (remaining.post_install)
        PrintOut("Not done yet: the post-install script (run again with http-url in the settings file once the web "
                 "server runs)");
}

void CUnattendedInstaller::Fail(const wxString& text)
{
    progress_.EndBar();
    std::fprintf(stderr, "tarnwick-install: %s\n", static_cast<const char*>(Line(text).utf8_str()));
    std::fflush(stderr);
}
