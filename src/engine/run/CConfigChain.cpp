/*
 * Drives the configuration tool's read and save tasks on the tool's thread. StartTask resets the
 * per-task state and starts the worker; HandleEvent gathers its done report and errors until the
 * matching ENGINE_EVENT_TASK_ENDED, then TaskEnded picks Succeeded or Failed. Failed may start the
 * same task again, either after a new FTP password or after a Yes to the retry question, so the
 * chain loops until a success or GaveUp. Finish writes the configured step and the installation
 * record only once every stored file counts as configured.
 */
#include "engine/run/CConfigChain.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/web/CFinalStep.h"
#include "engine/run/CInstaller.h"
#include "engine/web/CPostInstallTask.h"
#include "engine/base/EngineCodes.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
#include "state/install_records.h"
#include "translation/Translate.h"

namespace {

// How long the end waits for a task still running.
constexpr int kTaskEndWaitMs = 120000;

InstallerTask EngineTaskOf(ConfigTask task)
{
    // Any task other than CONFIG_READ maps to the save task.
    return task == CONFIG_READ ? TASK_READ_CONFIG : TASK_SAVE_CONFIG;
}

bool IsPasswordRefused(int code)
{
    return code == ERROR_PASSWORD_ON_SAVE || code == ERROR_PASSWORD_ON_READ;
}

}  // namespace

CConfigChain::CConfigChain(CInstaller& installer, const package_description& description, CConfigFrontEnd& front_end)
    : installer_(installer),
      description_(description),
      front_(front_end),
      digests_(description.config_file_digests()),
      stored_(description.config_files().size())
{
    // Pads or trims the digests to the file count, so StateOf and the resize in Succeeded index
    // both vectors alike; missing digests are empty strings.
    digests_.resize(stored_.size());
}

CConfigChain::~CConfigChain()
{
    installer_.WaitUntilIdle(kTaskEndWaitMs);
    // The listener is cleared only while it is still this chain's poster.
    if (reports_ != nullptr && installer_.Listener() == reports_) installer_.SetListener(nullptr);
}

void CConfigChain::Start(CEngineEventPoster& reports)
{
    reports_ = &reports;
    installer_.SetListener(&reports);
    StartTask(CONFIG_READ);
}

void CConfigChain::Save(const std::vector<wxString>& contents)
{
    to_save_ = contents;
    StartTask(CONFIG_SAVE);
}

void CConfigChain::StartTask(ConfigTask task)
{
    task_ = task;
    running_ = true;
    done_ = false;
    script_output_.clear();
    failures_.clear();
    front_.TaskStarted(task);
    // The worker's end is queued after its last report, so the reports are all in when it comes.
    CEngineEventPoster* reports = reports_;
    const InstallerTask engine_task = EngineTaskOf(task);
    auto ended = [reports, engine_task](bool) {
        if (reports != nullptr) reports->ReportTaskEnded(engine_task);
    };
    const bool started = task == CONFIG_READ ? installer_.StartReadConfig(ended)
                                             : installer_.StartSaveConfig(to_save_, ended);
    // A task that cannot start fails at once: TaskEnded runs here and the user gets the retry
    // question as after a real failure.
    if (!started) {
        failures_.push_back({task == CONFIG_READ ? ERROR_READ_CONFIG : ERROR_SAVE_CONFIG,
                             Translate("The task could not be started.")});
        TaskEnded();
    }
}

void CConfigChain::HandleEvent(const CEngineEvent& event)
{
    // Reports that come while no task runs are dropped.
    if (!running_) return;
    switch (event.GetId()) {
        case ENGINE_EVENT_DONE:
            if (event.code == DONE_READ_CONFIG || event.code == DONE_SAVE_CONFIG) {
                done_ = true;
                script_output_ = event.text;
            }
            break;
        case ENGINE_EVENT_ERROR:
            // A silent error still makes the task fail, but adds no text to the question.
            failures_.push_back({event.code, event.extra == kExtraSilent ? wxString() : event.text});
            break;
        case ENGINE_EVENT_TASK_ENDED:
            if (event.code == EngineTaskOf(task_)) TaskEnded();
            break;
        default:
            break;
    }
}

void CConfigChain::TaskEnded()
{
    running_ = false;
    // Success needs both: a done report with an error (for example one file of a save failing)
    // still goes to Failed.
    if (done_ && failures_.empty()) Succeeded();
    else Failed();
}

void CConfigChain::Succeeded()
{
    loaded_ = true;
    stored_ = installer_.ConfigFiles().All();
    // Stored contents are cut or padded to the package's file count.
    stored_.resize(digests_.size());
    if (!script_output_.empty()) front_.ShowScriptOutput(script_output_);
    // The post-install script that waited for the configuration has run, or (interactive) opens
    // in the browser now; either way its step is recorded.
    if (task_ == CONFIG_SAVE) {
        const wxString script =
            CFinalStep(installer_.LiveSettings(), description_, CPostInstallTask::CurrentLanguage())
                .ConfigurationSaved();
        if (!script.empty()) front_.OpenAddress(script);
    }
    front_.TaskDone(task_);
}

void CConfigChain::Failed()
{
    // Moved out first because StartTask below may fail at once and re-enter Failed, which would
    // change failures_ while it is being walked.
    const std::vector<failure> failures = std::move(failures_);
    failures_.clear();
    // The first password refusal wins over every other failure and asks for the password only
    // once.
    for (const failure& refused : failures) {
        if (!IsPasswordRefused(refused.code)) continue;
        wxString password;
        if (!front_.AskPassword(&password)) {
            front_.GaveUp();
            return;
        }
        installer_.SetFtpPassword(password);
        StartTask(task_);
        return;
    }
    wxString message;
    for (const failure& failed : failures) {
        // Each text is shown once: repeated texts, and texts already contained in the message, are
        // skipped.
        if (failed.text.empty() || message.Contains(failed.text)) continue;
        message += (message.empty() ? "" : "\n\n") + failed.text;
    }
    // A file written only in part ends the save without a report of its own.
    if (message.empty()) message = Translate("There was an error saving the configuration files:\n").Trim();
    if (!front_.AskRetry(message + "\n\n" + Translate("Retry?"))) {
        front_.GaveUp();
        return;
    }
    StartTask(task_);
}

void CConfigChain::Finish(bool cancelled)
{
    // A cancelled tool, or any file left at its default, records nothing.
    if (cancelled || !AllConfigured()) return;
    engine_settings& settings = installer_.LiveSettings();
    settings.steps.product_configured = true;
    install_records records;
    records.Open(settings, description_);
    records.Save(!IsActiveMode());
}

ConfigFileState CConfigChain::StateOf(std::size_t index, const wxString& edited) const
{
    // at throws for an index beyond the package's file count.
    return ::StateOf(edited, stored_.at(index), installer_.ConfigFiles().Bytes(index), digests_.at(index));
}

bool CConfigChain::AllConfigured() const
{
    if (!loaded_) return false;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
        // Each stored text is checked as if it were the edited one.
        if (StateOf(i, stored_[i]) != ConfigFileState::Configured) return false;
    }
    return true;
}

bool CConfigChain::Editable(std::size_t index) const
{
    return installer_.ConfigFiles().RoundTrips(index);
}

wxString CConfigChain::LaunchAddress() const
{
    const install_settings settings = installer_.TakeSettings();
    // Any one of the three missing leaves nothing to launch.
    if (description_.launch_page().empty() || !settings.http_enabled || settings.WebHost().empty()) return wxString();
    return StripCredentials(CPostInstallTask::ScriptUrl(settings, description_.launch_page(), wxString()));
}
