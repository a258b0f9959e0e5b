/*
 * Runs the server-to-server Loader transfer. Run repeats Attempt up to CLoaderCheckTask::kTries
 * times. Each Attempt sends one transfer-loader command to the setup script, while OnProgress
 * turns the streamed "(done/total)" markers into progress reports. The markers in the answer sort
 * each attempt into success, a final failure or a repeat, and for a failed request or a missing
 * script the user's answer picks between repeat and failure. A single CCurlClient carries the
 * request, and through GetReceivedData it also supplies the partial answer that OnProgress reads.
 */
#include "engine/web/CLoaderServerTransfer.h"

#include "engine/web/HelperRequests.h"
#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/web/CLoaderCheckTask.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/LoaderHosts.h"
#include "engine/web/ScriptAnswer.h"
#include "engine/base/TaskReports.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"

#include <curl/curl.h>

#include <cstdio>

CLoaderServerTransfer::CLoaderServerTransfer(CInstallerThread& worker, const install_settings& settings,
                                             const server_capabilities& caps, const wxString& primary_host)
    : worker_(worker), context_(worker.Context()), settings_(settings), caps_(caps), primary_host_(primary_host)
{
    BoundHelperRequests(client_, settings_, &worker_);
}

wxString CLoaderServerTransfer::TemporaryFile() const
{
    // With work_dir "w", the file is "w/tmp/" + the primary host's name + ".tmp", whichever host
    // the transfer uses.
    return settings_.work_dir + "/tmp/" + LoaderHostName(primary_host_) + ".tmp";
}

bool CLoaderServerTransfer::Run(const wxString& host, wxString* error)
{
    ReportStageTo(context_, STAGE_LOADER_SERVER_TRANSFER);
    // Recorded before the script may create it, so that a failed transfer leaves nothing behind.
    context_.CreatedFiles().Add(settings_, TemporaryFile(), true);
    // Bounded: an answer of OK to every question must not keep the worker here for ever.
    for (int attempts = 0; attempts < CLoaderCheckTask::kTries; ++attempts) {
        const Outcome outcome = Attempt(host, error);
        // The entry carries the same settings, path and temporary flag as the Add above, so that
        // record is taken back. After a success, the tidy therefore leaves the file alone.
        if (outcome == Outcome::Success) {
            created_path entry;
            entry.settings = settings_;
            entry.path = TemporaryFile();
            entry.temporary = true;
            context_.CreatedFiles().Remove(entry);
            return true;
        }
        // Repeat falls through to the next round; only Success and Failed leave the loop early.
        if (outcome == Outcome::Failed) return false;
    }
    // Reached only when every round ended in Repeat, that is, the user chose OK each time.
    CLoaderCheckTask::ReportTriesUsedUp(context_);
    *error = "DONE";
    return false;
}

CLoaderServerTransfer::Outcome CLoaderServerTransfer::Attempt(const wxString& host, wxString* error)
{
    // The request is the same every time: attempt stays 0, and only the package folder is
    // query-encoded.
    const wxString url = settings_.SetupScriptUrl() + "?cmd=transfer-loader&domain=" + LoaderHostDomain(host) +
                         "&work-dir=" + settings_.WorkDirPath(true) + "&attempt=0&package-folder=" +
                         EncodeQueryValue(settings_.package_folder_name);
    std::string answer;
    const int result = client_.GetURLWithProgress(url, this, answer, false);
    // On a failed request, the answer is replaced by whatever had arrived, so a partial answer is
    // both logged and searched for markers.
    if (result != CURLE_OK) answer = client_.GetReceivedData();
    context_.Log().Write("SERVER TO SERVER TRANSFER REPORT, attempt 0::\n" + LogAnswer(answer) + "\n\n");

    // The order of checks matters. A cancel wins over everything, and "TAR ERROR" is acted on even
    // in the partial answer of a failed request, before the request failure itself is handled.
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        // After a cancel, the temporary file is added to the script-created list by its bare name,
        // without the work_dir path that TemporaryFile() adds.
        context_.ScriptCreated().Add(settings_, LoaderHostName(primary_host_) + ".tmp", true);
        *error = "CURLE_ABORTED_BY_CALLBACK";
        return Outcome::Failed;
    }
    if (answer.find("TAR ERROR") != std::string::npos) {
        context_.Progress().alternative_loader = true;
        ReportErrorTo(context_, ERROR_LOADER,
                      Translate("An unexpected error occurred during extraction of the Loaders\non the remote server.\n") +
                          Translate("After closing this dialog an alternative method will be tried.\n"),
                      true);
        *error = "DONE";
        return Outcome::Failed;
    }
    if (result != CURLE_OK) return RequestFailed(url, error);
    if (answer.find("INSTALLER-FAIL") != std::string::npos) return InstallerFailed(answer, error);
    if (answer.find("404 Not Found") != std::string::npos) return ScriptMissing(url, error);
    // Any answer without a failure marker counts as success, whatever else it holds.
    return Outcome::Success;
}

CLoaderServerTransfer::Outcome CLoaderServerTransfer::RequestFailed(const wxString& url, wxString* error)
{
    // The flag is set before asking, so it stays set even when OK leads to a repeat.
    context_.Progress().alternative_loader = true;
    const wxString text = Translate("An error occurred in calling the PHP setup script on the remote server:\n") +
                          StripCredentials(url) + "\n(" + client_.GetErrorText() + ").\n" +
                          Translate("Clicking Cancel will use an alternative method.\n");
    if (AskQuestion(worker_, ERROR_LOADER, text, true) == ANSWER_OK) return Outcome::Repeat;
    *error = "DONE";
    return Outcome::Failed;
}

CLoaderServerTransfer::Outcome CLoaderServerTransfer::InstallerFailed(const std::string& answer, wxString* error)
{
    install_log& log = context_.Log();
    wxString message;
    int extra = kNoExtra;
    // This is the only failure branch that leaves alternative_loader as it was. The message names
    // os_name, the first word of the server's uname.
    if (answer.find("LOADERS NOT AVAILABLE") != std::string::npos) {
        log.Write("No Loader available for this platform.\n");
        message = wxString::Format(Translate("Unable to locate Loaders compatible with the \n%s server configuration.\n"),
                                   caps_.os_name);
    } else if (answer.find("OPEN-URL-READ") != std::string::npos) {
        // The server said it could open URLs but cannot: the relay will do, and no message is due.
        log.Write("Probably failed to detect that fopen is disabled for URLs\n");
        context_.Progress().alternative_loader = true;
        message = kSilentErrorText;
        extra = kExtraSilent;
    } else {
        context_.Progress().alternative_loader = true;
        message = Translate("A problem occurred during Loader installation.\n") +
                  Translate("An alternative Loader transfer method will be tried.\n");
        // The log keeps the line it always had; the user reads it spelled right.
        log.Write("Server to server transfer error. PHP response:\n"
                  "A problem occured during Loader installation.\n"
                  "An alternative Loader transfer method will be tried.\n" +
                  LogAnswer(answer) + "\n");
    }
    // The shown message also becomes *error, rather than "DONE"; for OPEN-URL-READ that is the
    // silent text.
    ReportErrorTo(context_, ERROR_LOADER, message, true, extra);
    *error = message;
    return Outcome::Failed;
}

CLoaderServerTransfer::Outcome CLoaderServerTransfer::ScriptMissing(const wxString& url, wxString* error)
{
    context_.Progress().alternative_loader = true;
    const wxString text = Translate("PHP setup script not found on the remote server.\n") + StripCredentials(url) +
                          "\n" + Translate("Clicking Cancel will use an alternative method.\n");
    if (AskQuestion(worker_, ERROR_LOADER, text, true) == ANSWER_OK) return Outcome::Repeat;
    *error = "DONE";
    return Outcome::Failed;
}

bool CLoaderServerTransfer::LastMarker(const std::string& text, int64_t* done, int64_t* total)
{
    // The last ')' and the nearest '(' before it enclose the marker. "(10/100)(20/1" still yields
    // 10 of 100, because the unfinished tail has no ')'. A close at position 0 leaves no room for
    // a '(' before it.
    const std::string::size_type close = text.rfind(')');
    if (close == std::string::npos || close == 0) return false;
    const std::string::size_type open = text.rfind('(', close - 1);
    if (open == std::string::npos) return false;
    long long a = 0, b = 0;
    // Both numbers must parse: "(20/100)" gives 20 and 100, while a trailing "(abc)" gives false
    // even after earlier good markers.
    if (std::sscanf(text.substr(open + 1, close - open - 1).c_str(), "%lld/%lld", &a, &b) != 2) return false;
    *done = a;
    *total = b;
    return true;
}

bool CLoaderServerTransfer::OnProgress(double, double, double, double, const wxString&, int, int)
{
    // Returning true when the worker must stop ends the transfer as a cancel. False lets it go on,
    // including while no marker has arrived yet.
    if (!worker_.KeepGoing()) return true;
    int64_t done = 0, total = 0;
    if (!LastMarker(client_.GetReceivedData(), &done, &total)) return false;
    // The report goes out under STAGE_LOADER_CHECK, and only when a listener is present.
    if (CEngineListener* listener = context_.Listener())
        listener->ReportProgress(STAGE_LOADER_CHECK, 0, done, 0, total, done, wxString(), 1, 1);
    return false;
}
