/*
 * Runs the Loader check as a chain of steps, each of which stops it on failure: early passes,
 * folder creation, host choice, transfer and, for a remote server, a test through the web.
 * Settings and capabilities are copied from the task context when the task is built, so later
 * changes to the context do not reach a running check. Retry loops are bounded by kTries, and the
 * error texts CURLE_ABORTED_BY_CALLBACK and DONE tell the caller that a cancel happened or that
 * the error was already reported.
 */
#include "engine/web/CLoaderCheckTask.h"

#include "engine/web/HelperRequests.h"
#include "engine/base/CInstallerThread.h"
#include "engine/web/CLoaderDownload.h"
#include "engine/web/CLoaderRelay.h"
#include "engine/web/CLoaderServerTransfer.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/LoaderHosts.h"
#include "engine/local/LocalDisk.h"
#include "engine/web/ScriptAnswer.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "package/package_description.h"
#include "platform/ConfinedFolder.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"

CLoaderCheckTask::CLoaderCheckTask(CInstallerThread& worker)
    : worker_(worker), context_(worker.Context()), settings_(worker.Context().Settings()),
      caps_(worker.Context().Capabilities())
{
}

bool CLoaderCheckTask::HasSuitableLoaders(const server_capabilities& caps, bool all_binary)
{
    // Example: 2.4 and 3.0 count as recent, 2.3 and 1.9 do not; with all_binary set any present
    // version is suitable.
    const bool recent = caps.loader_major > 2 || (caps.loader_major == 2 && caps.loader_minor > 3);
    return caps.loaders_present && (all_binary || recent);
}

void CLoaderCheckTask::ReportTriesUsedUp(const CTaskContext& context)
{
    // The count in both the log line and the message is kTries, so it matches every loop that ends
    // here.
    context.Log().Write(wxString::Format("The Loader step was tried %i times without success.\n", kTries));
    ReportErrorTo(context, ERROR_LOADER,
                  wxString::Format(Translate("The Quorvex Loaders could not be installed after %i attempts."), kTries),
                  true);
}

bool CLoaderCheckTask::Run()
{
    install_log& log = context_.Log();
    const package_description& description = context_.Description();
    log.Write("CheckLoaders\n");
    // Each early pass returns true, so the worker reports done 5 although nothing was transferred;
    // RemainingTasks decides separately whether the step product_verified is complete.
    if (!settings_.http_enabled) {
        log.Write("HTTP not enabled\n");
        return true;
    }
    if (!description.encoded_files()) {
        log.Write("Auto Loader install disabled\n");
        return true;
    }
    if (HasSuitableLoaders(caps_, description.all_binary())) {
        log.Write("Suitable Loaders already installed\n");
        return true;
    }
    log.Write("Suitable Loaders not currently installed: checking caps\n");
    ReportStageTo(context_, STAGE_LOADER_CHECK);
    log.Write("Loaders helper script URL:\n" + settings_.LoaderHelperUrl() + "\n");
    // The folder is made before a host is chosen, so it exists even when no host answers later.
    MakeLoaderFolder();
    wxString host;
    return ChooseHost(&host) && Transfer(host);
}

wxString CLoaderCheckTask::LoaderFolder() const
{
    // A path relative to the installation root: quorvex, or <package>/quorvex when a package
    // folder name is set.
    return settings_.package_folder_name.empty() ? wxString("quorvex") : settings_.package_folder_name + "/quorvex";
}

void CLoaderCheckTask::MakeLoaderFolder()
{
    const wxString path = LoaderFolder();
    context_.Log().Write("Creating loader folder at " + path + "\n");
    if (!settings_.remote) {
        // A link standing at the Loader folder is not used; the Loader's unpack then refuses it.
        platform::TreeFailure failure;
        if (platform::ConfinedFolder(localdisk::FolderWithSlash(settings_.local_dir))
                .MakeFolder(path, &failure) == platform::ConfinedFolder::Made::Created)
            context_.CreatedFolders().Add(settings_, path, false);
        return;
    }
    CCurlClient client;
    const wxString base = settings_.FtpLoginDirUrl();
    // Changing into the folder tests whether it exists on the FTP server; a failed creation is
    // only logged and the check goes on.
    if (client.FTPChDir(base, path, false) == 0) {
        context_.Log().Write("Directory already exists : " + path + "\n");
    } else if (client.FTPMkDir(base, path, false) != 0) {
        context_.Log().Write("Creation failed : " + path + "\n");
    } else {
        context_.CreatedFolders().Add(settings_, path, false);
    }
    // 777 is set whether or not the folder was new; Transfer lowers it to 755 after a remote
    // transfer.
    if (caps_.chmod_works) client.FTPSetPermission(base, path, "777", false);
}

bool CLoaderCheckTask::HostAnswers(const wxString& host)
{
    ReportStageTo(context_, STAGE_LOADER_HOST_TEST);
    // Each call reports the host-test stage again, so it shows on every round of ChooseHost.
    const wxString url = LoaderHostBase(host) + "/loader-controller-3.php?cmd=test";
    install_log& log = context_.Log();
    log.Write("Testing loader controller script at URL: " + StripCredentials(url) + "\n");
    if (LoaderHostIsPlain(host))
        log.Write("The download host is reached over plain http, as its setting names it.\n");
    CCurlClient client;
    BoundHelperRequests(client, settings_, &worker_);
    client.SetCertificateAuthorities(LoaderHosts::FromEnvironment().ca_file);
    std::string answer;
    if (client.GetURL(url, answer, true) != 0) {
        log.Write("The download host did not answer: " + client.GetErrorText() + "\n");
        return false;
    }
    // Only the exact answer OK counts; a reply that arrived but says anything else is not logged.
    return answer == "OK";
}

bool CLoaderCheckTask::ChooseHost(wxString* host)
{
    const LoaderHosts hosts = LoaderHosts::FromEnvironment();
    // Each round tries the primary host, then the secondary, then asks the user; a cancel, or any
    // answer but OK, ends the choice without the tries-used-up report.
    for (int asked = 0; asked < kTries; ++asked) {
        if (!worker_.KeepGoing()) return false;
        if (HostAnswers(hosts.primary)) {
            *host = hosts.primary;
            return true;
        }
        if (HostAnswers(hosts.secondary)) {
            *host = hosts.secondary;
            return true;
        }
        // The log keeps its line as it always was; the question is in the user's language.
        context_.Log().Write("An Quorvex Loader is required to complete installation.\n"
                             "A temporary problem has prevented a connection to the Quorvex download site.\n\n"
                             "Please check your internet connection and try again later.\n");
        const wxString text = Translate("A Quorvex Loader is required to complete installation.\n") +
                              Translate("A temporary problem has prevented a connection to the Quorvex download "
                                        "site.\n\n") +
                              Translate("Please check your internet connection and try again later.\n");
        if (AskQuestion(worker_, ERROR_LOADER, text, false) != ANSWER_OK) return false;
    }
    // Reached only after kTries rounds in which the user answered OK every time.
    ReportTriesUsedUp(context_);
    return false;
}

bool CLoaderCheckTask::Transfer(const wxString& host)
{
    install_log& log = context_.Log();
    // Server to server needs the server to write files and open URLs, and neither the
    // alternative-loader progress flag nor the package's client relay may be set; otherwise the
    // Loaders pass through this machine.
    const bool server_to_server = caps_.can_write && caps_.url_open && !context_.Progress().alternative_loader &&
                                  !context_.Description().client_relay();
    log.Write("Attempting to transfer Loaders from domain " + StripCredentials(host) +
              (server_to_server ? " [server --> server]\n" : " [server --> client --> server]\n"));
    ReportStageTo(context_, STAGE_LOADER_TRANSFER);

    wxString error;
    // A local installation unpacks straight into the local folder and returns true without the web
    // test that TestLoaders performs.
    if (!settings_.remote) {
        CLoaderDownload download(worker_, settings_, caps_);
        if (download.Download(host, &error) && download.UnpackLocally(&error)) return true;
        log.Write("Loader Transfer Error : " + error + "\n");
        // The download reports nothing itself: say why, unless it was cancelled.
        if (error != "CURLE_ABORTED_BY_CALLBACK")
            ReportErrorTo(context_, ERROR_LOADER, error.empty() ? Translate("Error downloading Loaders.") : error, true);
        return false;
    }
    // The server-to-server transfer is given the primary host from the environment besides the
    // chosen host.
    const bool moved = server_to_server ? CLoaderServerTransfer(worker_, settings_, caps_,
                                                                LoaderHosts::FromEnvironment().primary)
                                              .Run(host, &error)
                                        : TransferRemote(host, &error);
    if (!moved) {
        // DONE marks an error already reported with no text, so no empty log line is written.
        if (error != "DONE") log.Write("Loader Transfer Error : " + error + "\n");
        return false;
    }
    log.Write("Loader transfer successful from domain " + StripCredentials(host) + "\n");
    if (caps_.chmod_works) {
        CCurlClient client;
        client.FTPSetPermission(settings_.FtpLoginDirUrl(), LoaderFolder(), "755", false);
        log.Write("Set 755 permissions on Loader directory.\n");
    }
    return TestLoaders();
}

bool CLoaderCheckTask::TransferRemote(const wxString& host, wxString* error)
{
    // An empty error after a reported failure becomes DONE, so Transfer skips its log line; a
    // cancel leaves the error as it is and reports nothing.
    if (CLoaderRelay(worker_, settings_, caps_).Run(host, error)) return true;
    // The relay reports nothing itself: say why, unless it was cancelled.
    if (*error != "CURLE_ABORTED_BY_CALLBACK") {
        // The log keeps the relay's wording ("Loader Transfer Error : "); the user reads it mended.
        wxString shown = *error;
        shown.Replace(Translate("An error occured while uploading the Loaders to the server:\n"),
                      Translate("An error occurred while uploading the Loaders to the server:\n"));
        ReportErrorTo(context_, ERROR_LOADER, error->empty() ? Translate("Error downloading Loaders.") : shown, true);
        if (error->empty()) *error = "DONE";
    }
    return false;
}

bool CLoaderCheckTask::TestLoaders()
{
    install_log& log = context_.Log();
    // The encoded test file lies in the Loader folder under the web address: WebUrl plus
    // <package>/quorvex/quorvex-encoded-file.php?cmd=version.
    const wxString url = settings_.WebUrl() + LoaderFolder() + "/quorvex-encoded-file.php?cmd=version";
    log.Write("Encoded PHP script URL : " + StripCredentials(url) + "\n");
    // A fresh client on each try; only request failures repeat, after the user answers OK, while
    // any answer that came back ends the loop at once.
    for (int tries = 0; tries < kTries; ++tries) {
        CCurlClient client;
        BoundHelperRequests(client, settings_, &worker_);
        std::string answer;
        if (client.GetURL(url, answer, true) != 0) {
            log.Write("Error testing encoded script - " + StripCredentials(url) + "\n");
            // Shown untranslated, as the vendor's support expects it.
            if (AskQuestion(worker_, ERROR_LOADER, "An error occurred running a test script on the server:\n" +
                                            client.GetErrorText() + "\n", true) != ANSWER_OK)
                return false;
            continue;
        }
        log.Write("Testing encoded script. Response: " + LogAnswer(answer) + "\n");
        // "success" anywhere in the answer counts; any other answer means the Loaders arrived but
        // do not run.
        if (answer.find("success") != std::string::npos) {
            log.Write("Loaders functioning correctly\n");
            return true;
        }
        log.Write("Loaders transferred, but they did not work.\n");
        ReportHelperPage();
        return false;
    }
    ReportTriesUsedUp(context_);
    return false;
}

void CLoaderCheckTask::ReportHelperPage()
{
    CCurlClient client;
    BoundHelperRequests(client, settings_, &worker_);
    std::string output;
    // The RTL test's output only goes to the log; its failure does not change the message the user
    // gets.
    if (client.GetURL(settings_.SetupScriptUrl() + "?cmd=testrtl", output, true) == 0)
        context_.Log().Write("Output from RTL tester follows:\n" + LogAnswer(output) + "\n");
    else
        context_.Log().Write("Error testing rtl: " + client.GetErrorText() + "\n");
    const wxString text =
        Translate("Application files have now been uploaded and installed.\n") +
        wxString::Format(Translate("A Quorvex Loader is also needed by %s in order to run,\nhowever your server "
                                   "configuration does not permit the automatic installation\nof this component.\n\n"),
                         context_.Description().package_name()) +
        Translate("A page has been uploaded to your server which helps install the Loader.\n") +
        Translate("Click OK to view this page in your web browser.\n");
    // The extra kExtraLoaderHelperPage tells the page that OK is to show the helper page in the
    // browser.
    ReportErrorTo(context_, ERROR_LOADER, text, false, kExtraLoaderHelperPage);
}
