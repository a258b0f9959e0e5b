#include "CUnattendedInstaller.h"

#include "engine/CInstaller.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "state/UrlEscaping.h"
#include "state/install_records.h"
#include "state/install_settings.h"
#include "translation/Translate.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>

namespace {

// Reports of the local server test, told apart from the engine's own codes.
constexpr int kLocationChecked = 8;
// How often --yes answers OK ("try again") to the Loader step's questions in one run.
constexpr int kMaxRetries = 3;

// Set by SIGINT or SIGTERM: the run stops its task, tidies and exits.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int signal_number)
{
    g_interrupted = 1;
    // A second one ends the program at once.
    std::signal(signal_number, SIG_DFL);
}

bool HasWebAddress(const wxString& address)
{
    return !address.empty() && address != "http://";
}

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
    const wxString address = settings.FtpDirUrl();  // "ftp://" + host + ...
    return "ftp://" + EscapeURLPart(settings.ftp_user) + "@" + address.Mid(6) + folder;
}

}  // namespace

CUnattendedInstaller::CUnattendedInstaller(CInstaller& installer, bool yes, ConsoleProgress& progress)
    : installer_(installer), yes_(yes), progress_(progress), poster_(this)
{
    Bind(EVT_ENGINE_REPORT, &CUnattendedInstaller::OnReport, this);
    Bind(EVT_ENGINE_QUESTION, &CUnattendedInstaller::OnQuestion, this);
}

int CUnattendedInstaller::Run()
{
    installer_.SetListener(&poster_);
    installer_.SetQuestionListener(&poster_);
    given_web_address_ = installer_.Settings().http_url;
    // A remote installation starts with the FTP server test (task 2), as the FTP pages do.
    if (!installer_.Settings().remote && !PrepareLocalFolder()) return 1;
    progress_.Stage(Translate("Checking the install location"));
    if (!installer_.StartServerTest(this)) {
        Fail("Unable to start the installation.");
        return 1;
    }
    g_interrupted = 0;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // The workers' reports arrive as queued events; a short sleep keeps the wait cheap.
    while (!finished_) {
        if (g_interrupted && !interrupted_) Interrupt();
        while (HasQueuedReports() && !finished_) ProcessPendingEvents();
        if (!finished_) wxMilliSleep(5);
    }
    installer_.WaitUntilIdle(60000);
    installer_.SetListener(nullptr);
    installer_.SetQuestionListener(nullptr);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return exit_code_;
}

// Stopped from outside: the running task ends, and the helper scripts and work folders go before
// the program does; the rest of the installation stays for a later run to complete or remove.
void CUnattendedInstaller::Interrupt()
{
    interrupted_ = true;
    failed_ = true;
    Fail("Interrupted: removing the temporary files before exiting.");
    installer_.ResumeCurrent();
    installer_.CancelCurrent();
    installer_.WaitUntilIdle(60000);
    RemoveTemporaryFiles();
}

// The install location page: the folder must exist, or be created when the user agrees.
bool CUnattendedInstaller::PrepareLocalFolder()
{
    const wxString folder = installer_.Settings().local_dir;
    if (wxFileName::DirExists(folder)) return true;
    if (!Ask(wxString::Format(Translate("%s does not exist.\n"), folder) +
             Translate("Would you like to create this folder?"))) {
        Fail(wxString::Format(Translate("%s does not exist.\n"), folder));
        return false;
    }
    wxLogNull quiet;
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        const wxString text = Translate("Unable to create folder:\n") + folder + "\n" + wxSysErrorMsgStr() + "\n";
        installer_.Log().Write("MKDIR failed:\n" + text + "\n");
        Fail(text);
        return false;
    }
    return true;
}

bool CUnattendedInstaller::HasQueuedReports()
{
    wxCriticalSectionLocker lock(m_pendingEventsLock);
    return m_pendingEvents != nullptr && !m_pendingEvents->IsEmpty();
}

void CUnattendedInstaller::OnTestResult(bool)
{
    // The HTTP test follows its result with done 7; only the location test ends here.
    if (phase_ == Phase::Location) poster_.ReportDone(kLocationChecked, wxString());
}

void CUnattendedInstaller::OnTestFailed(int, int, const wxString& text)
{
    poster_.ReportError(kLocationChecked, text, false, false, -1);
}

void CUnattendedInstaller::OnReport(CEngineEvent& event)
{
    // After an interruption only the tidy's end matters.
    if (interrupted_ && event.code != 6) return;
    switch (event.GetId()) {
        case ENGINE_EVENT_STAGE:
            OnStage(event.code);
            break;
        case ENGINE_EVENT_PROGRESS:
            progress_.Progress(event.overall_done, event.overall_total, event.rate_bytes);
            break;
        case ENGINE_EVENT_DONE:
            OnDone(event);
            break;
        case ENGINE_EVENT_ERROR:
            OnError(event);
            break;
        default:
            break;
    }
}

void CUnattendedInstaller::OnQuestion(CEngineEvent& event)
{
    installer_.AnswerQuestion(Ask(event.text) ? ANSWER_OK : ANSWER_CANCEL);
}

// A worker's question (the Loader step's): OK makes the worker try again, so --yes gives OK a
// few times per run. Otherwise Cancel; the worker then ends, and its question is handled as the
// failure report. True when the worker goes on.
bool CUnattendedInstaller::AnswerWorker(const wxString& question)
{
    progress_.EndBar();
    if (yes_ && retries_ < kMaxRetries) {
        ++retries_;
        PrintOut(question);
        PrintOut("--yes: OK (trying again)");
        installer_.AnswerQuestion(ANSWER_OK);
        return true;
    }
    PrintOut(yes_ ? wxString::Format("Cancel (tried again %i times)", retries_) : "Cancel (use --yes to try again)");
    installer_.AnswerQuestion(ANSWER_CANCEL);
    // Nothing else may start before it has ended.
    installer_.WaitUntilIdle(60000);
    return false;
}

bool CUnattendedInstaller::Ask(const wxString& question)
{
    progress_.EndBar();
    PrintOut(question);
    PrintOut(yes_ ? "--yes: Yes" : "No (use --yes to answer Yes)");
    return yes_;
}

// The task lines of the progress page.
void CUnattendedInstaller::OnStage(int code)
{
    switch (code) {
        case 1:
            progress_.Stage(Translate("Transferring Package"));
            break;
        case 2:
            progress_.Stage(Translate("Unpacking files"));
            break;
        case 3:
        case 4:
            progress_.Stage(Translate("Removing partial installation"));
            break;
        case 5:
            progress_.Stage(Translate("Installing Quorvex Loaders"));
            break;
        case 160:
            progress_.Stage(Translate("Setting package file and folder permissions"));
            break;
        default:
            break;
    }
}

void CUnattendedInstaller::OnDone(const CEngineEvent& event)
{
    engine_settings& settings = installer_.Settings();
    switch (event.code) {
        case kLocationChecked:
            CheckWebServer();
            break;
        case 7:
            installer_.Progress().server_verified = true;
            StartFirstTask();
            break;
        case 1:
        case 2:
            settings.steps.package_uploaded = true;
            StartNext(installer_.StartLoaderCheck());
            break;
        case 5:
            settings.steps.product_verified = true;
            if (installer_.Description().post_install_after_config()) RemoveTemporaryFiles();
            else StartNext(installer_.StartPostInstall());
            break;
        case 11:
            if (!event.text.empty()) PrintOut(event.text);
            RemoveTemporaryFiles();
            break;
        case 6:
            Finish();
            break;
        default:
            break;
    }
}

// The web server page: with an address the HTTP test runs; without one the web server counts as
// not running yet, and the tasks that need it are left for a later run.
void CUnattendedInstaller::CheckWebServer()
{
    engine_settings& settings = installer_.Settings();
    // The settings file's address wins over the one the server test's search found.
    if (HasWebAddress(given_web_address_)) settings.http_url = given_web_address_;
    else if (settings.http_enabled && HasWebAddress(settings.http_url))
        PrintOut("Web address found: " + StripCredentials(settings.http_url));
    if (settings.http_enabled && !HasWebAddress(settings.http_url)) {
        progress_.EndBar();
        PrintOut(wxString::Format(Translate("The %s installer requires access to a\nweb server for some installation "
                                            "tasks.\n\n"),
                                  installer_.Description().package_name()) +
                 Translate("Installation can be completed by running this installer\nagain at a later time\n") +
                 "(no http-url in the settings: going on without the web server)");
        settings.http_enabled = false;
    }
    if (!settings.http_enabled) {
        StartFirstTask();
        return;
    }
    phase_ = Phase::WebServer;
    progress_.Stage(Translate("Testing the web server"));
    StartNext(installer_.StartHttpTest(this));
}

void CUnattendedInstaller::StartFirstTask()
{
    phase_ = Phase::Tasks;
    StartNext(installer_.IsRemote() ? installer_.StartUpload() : installer_.StartLocalInstall());
}

void CUnattendedInstaller::StartNext(bool started)
{
    if (!started) GiveUp("Unable to start the next installation task.", true);
}

void CUnattendedInstaller::OnError(const CEngineEvent& event)
{
    if (event.needs_answer && AnswerWorker(event.text)) return;
    const wxString text = event.text == "SKIP" ? wxString() : event.text;
    // The FTP folder already holds the package folder: with --yes install into it, as the FTP
    // account page does after Yes.
    if (event.code == kLocationChecked && text == "CAPS:CLASH" &&
        Ask(Translate("The install folder already exists on the server.\nInstall into it?"))) {
        installer_.Progress().clash_accepted = true;
        StartNext(installer_.StartServerTest(this));
        return;
    }
    switch (event.code) {
        case 240: {
            installer_.ResumeCurrent();
            installer_.CancelCurrent();
            const int connections = installer_.Connections();
            if (connections >= 2) {
                installer_.Log().Write("FTP error:" + text +
                                       wxString::Format("Too many FTP connections (%i)... silently dropping to %i "
                                                        "connections\n",
                                                        connections, connections / 2));
                installer_.SetConnections(connections / 2);
                StartNext(installer_.StartUpload());
            } else {
                GiveUp(text, true);
            }
            break;
        }
        case 241:
            installer_.ResumeCurrent();
            installer_.CancelCurrent();
            GiveUp(Translate("An error was encountered while setting permissions on the FTP server.\n") +
                       Translate("The server returned the following response:\n\n") + text,
                   true);
            break;
        case 5:
            OnLoaderError(text, event.extra);
            break;
        case 6:
            // The tidy could not delete everything; it still reports done 6.
            Fail(text);
            break;
        case 7:
            GiveUp(text == "ACCESS" ? wxString("The web server asks for a user name and password: give web-user in the "
                                               "settings file and the password in TARNWICK_WEB_PASSWORD.")
                                    : text,
                   true);
            break;
        default:
            GiveUp(text, true);
            break;
    }
}

// The Loader step's task has ended with this report: with the alternative transfer chosen it
// starts again (the client relay), otherwise the installation has failed. The helper page the
// pages would open in the browser is named instead.
void CUnattendedInstaller::OnLoaderError(const wxString& text, int extra)
{
    installer_.WaitUntilIdle(60000);
    if (extra != -1) {
        progress_.EndBar();
        PrintOut("Loader helper page: " + StripCredentials(installer_.TakeSettings().LoaderHelperUrl()));
    }
    if (!installer_.Progress().alternative_loader) {
        GiveUp(text, true);
        return;
    }
    if (!text.empty()) Fail(text);
    StartNext(installer_.StartLoaderCheck());
}

// Giving up, as the progress page does: the installation counts as failed, the temporary files
// are removed unless the failure forbids it, and the run ends.
void CUnattendedInstaller::GiveUp(const wxString& text, bool tidy)
{
    if (!text.empty()) Fail(text);
    failed_ = true;
    if (tidy) RemoveTemporaryFiles();
    else Finish();
}

void CUnattendedInstaller::RemoveTemporaryFiles()
{
    progress_.Stage(Translate("Removing temporary files"));
    if (!installer_.StartTidy()) Finish();
}

// The done page's record: saved after a successful and after a failed installation alike.
void CUnattendedInstaller::Finish()
{
    progress_.EndBar();
    install_records records;
    records.Open(installer_.Settings(), installer_.Description());
    records.Save(!IsActiveMode());
    exit_code_ = failed_ ? 1 : 0;
    if (!failed_) PrintOut("Installed into " + InstalledAddress(installer_.TakeSettings()));
    finished_ = true;
}

void CUnattendedInstaller::Fail(const wxString& text)
{
    progress_.EndBar();
    std::fprintf(stderr, "tarnwick-install: %s\n", static_cast<const char*>(Line(text).utf8_str()));
    std::fflush(stderr);
}
