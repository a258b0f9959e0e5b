#include "engine/remote/ServerTestTask.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTestListener.h"
#include "engine/web/CWebAddressSearch.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/remote/FtpAccountRules.h"
#include "engine/remote/UpgradeLeftovers.h"
#include "engine/local/WorkFolderRecord.h"
#include "ftp/ConnectionFallback.h"
#include "ftp/FTPErrorMessage.h"
#include "ftp/FTPSettings.h"
#include "ftp/SftpFailure.h"
#include "ftp/ParseListing.h"
#include "ftp/URLPath.h"
#include "package/package_description.h"
#include "platform/PathChecks.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"
#include "translation/Translate.h"

#include <curl/curl.h>

namespace {

wxString Trimmed(wxString text)
{
    text.Trim();
    return text;
}

// The server's reply when there was one; otherwise (the connection failed) the transport's error.
wxString Cause(const wxString& reply, const wxString& transport_error)
{
    const wxString text = Trimmed(reply);
    return text.empty() ? transport_error : text;
}

}  // namespace

CServerTestTask::CServerTestTask(CInstallerThread& worker)
    : worker_(worker),
      context_(worker.Context()),
      listener_(worker.TestListener()),
      settings_(worker.Context().Settings()),
      caps_(worker.Context().Capabilities())
{
    client_.OpenHandle();
}

CServerTestTask::~CServerTestTask()
{
    client_.CloseHandle();
}

void CServerTestTask::Run()
{
    if (!worker_.KeepGoing()) return;
    Stage(TEST_STAGE_FTP_CAPABILITIES);
    Failure failure;
    if (!CapabilityTest(&failure)) {
        if (worker_.KeepGoing()) Failed(failure);
        return;
    }
    if (!worker_.KeepGoing()) return;
    Stage(TEST_STAGE_CREATE_FOLDER);
    wxString error_text, response;
    if (!CreateFolders(&error_text, &response)) {
        Log(error_text + "\n" + response + "\n");
        Failed({TEST_FAILURE_MAKE_FOLDER, Cause(response, error_text)});
        return;
    }
    if (!worker_.KeepGoing()) return;
    MakeModeTestFolder();
    if (!worker_.KeepGoing()) return;
    Stage(TEST_STAGE_PING_SCRIPT);
    if (!PlaceScript(context_.Description().ping_script(), "ping")) return;
    if (!worker_.KeepGoing()) return;
    Stage(TEST_STAGE_UNTAR_SCRIPT);
    if (!PlaceScript(context_.Description().untar_script(), "untar")) return;
    if (listener_ != nullptr) listener_->OnTestsPassed();
    if (!worker_.KeepGoing()) return;
    wxString web_address;
    CWebAddressSearch(worker_, listener_).Run(settings_, &web_address);
}

// ---------------------------------------------------------------------------------------------
// Work folders of earlier runs

// Before anything is made: the work folders that earlier runs of this installation left (cut
// off before their tidy) go, with their helper scripts; then this run's work folder is recorded,
// so that it goes the same way if this run is cut off in turn. One that cannot go now (the server
// refuses) stays recorded for the next run.
void CServerTestTask::RemoveStaleWorkFolders()
{
    CWorkFolderRecord(context_.Description(), settings_)
        .ReplaceStale(settings_.work_dir, context_.CreatedFolders(), !IsActiveMode(), [&](const wxString& path) {
            // An upgrade cut off half way keeps its old files there for the run that ends it.
            if (KeepUpgradeLeftovers(worker_, settings_, path)) return false;
            bool existed = false;
            const bool gone = CFTPRemoval(worker_).RemoveTree(settings_, path, &existed);
            if (!gone) Log("Unable to remove the work folder an unfinished run left: " + path + "\n");
            else if (existed) Log("Removed the work folder an unfinished run left: " + path + "\n");
            return gone;
        });
}

// ---------------------------------------------------------------------------------------------
// The capability test

bool CServerTestTask::CapabilityTest(Failure* failure)
{
    if (!context_.Progress().clash_accepted) {
        if (!Connect(failure)) return false;
        RemoveStaleWorkFolders();
        context_.SetTargetInUse(false);
        if (FindClash()) {
            context_.SetTargetInUse(true);
            Log("Install target clash. Prompting whether to continue.\n");
            *failure = {TEST_FAILURE_CLASH, wxString()};
            return false;
        }
    } else {
        RemoveStaleWorkFolders();
    }
    if (!worker_.KeepGoing()) return false;
    Stage(TEST_STAGE_FOLDERS);
    MakeInstallDirectory();
    wxString error_text, response;
    if (!CreateFolders(&error_text, &response)) {
        caps_.can_make_folders = false;
        StoreCapabilities();
        Log("FTP Test : mkdir FAILED. Curl Error: " + Trimmed(response) + "\n");
        *failure = {TEST_FAILURE_MAKE_FOLDER, Cause(response, error_text)};
        return false;
    }
    caps_.can_make_folders = true;
    if (!worker_.KeepGoing()) return false;
    Stage(TEST_STAGE_UPLOAD);
    if (!TestUpload(failure)) return false;
    Stage(TEST_STAGE_OVERWRITE);
    caps_.can_upload = true;
    caps_.can_overwrite = PutScript(context_.Description().ping_script(), true) == CURLE_OK;
    if (!caps_.can_overwrite) Log("FTP Test : overwrite FAILED\n");
    if (!worker_.KeepGoing()) return false;
    Stage(TEST_STAGE_DELETE);
    if (!TestDelete(failure)) return false;
    RemoveOldHtaccess();
    if (!worker_.KeepGoing()) return false;
    Stage(TEST_STAGE_REMOVE_FOLDER);
    caps_.can_remove_folders = RemoveTmpFolder();
    StoreCapabilities();
    if (!caps_.can_remove_folders) {
        Log("FTP Test : remove dir FAILED\n");
        *failure = {TEST_FAILURE_REMOVE_FOLDER, FailureCause()};
        return false;
    }
    return true;
}

// The login folder of the account: the FTP folder itself may not exist before the install
// directory step makes it.
bool CServerTestTask::Connect(Failure* failure)
{
    if (IsSftp()) return ConnectSftp(failure);
    if (client_.FTPChDir(RootURL(), wxString(), true) == CURLE_OK) {
        const TlsPeerCheck& tls = client_.GetTls();
        Log(TlsLogLine(tls, "FTP server test"));
        if (listener_ != nullptr) listener_->OnFtpEncryption(tls.UsedTls() ? FTP_ENCRYPTED : FTP_UNENCRYPTED);
        return true;
    }
    const TlsCertificate& certificate = client_.GetTls().Certificate();
    if (!certificate.problem.empty()) {
        Log("FTP server certificate refused:\n" + certificate.Describe());
        if (certificate.pinned_mismatch) {
            failure->kind = TEST_FAILURE_CERTIFICATE_CHANGED;
            failure->cause = Translate("The FTP server's certificate has changed since it was accepted for this "
                                 "installation. Someone may be intercepting the connection; if the host really "
                                 "changed its certificate, check the new one and accept it again.\n\n") +
                       certificate.Describe();
        } else {
            failure->kind = TEST_FAILURE_CERTIFICATE_UNKNOWN;
            failure->cause = Translate("The FTP server's certificate could not be verified.\n\n") + certificate.Describe();
            if (listener_ != nullptr) listener_->OnUntrustedCertificate(certificate.Describe(), certificate.fingerprint);
        }
        return false;
    }
    if (client_.GetLastResult() == CURLE_USE_SSL_FAILED) {
        *failure = {TEST_FAILURE_TLS_MISSING,
                    Translate("The FTP server does not offer encryption (TLS), which this installation requires.")};
        return false;
    }
    failure->kind = ftpaccount::IsLoginRefusal(client_.GetLastResult()) ? TEST_FAILURE_LOGIN : TEST_FAILURE_CONNECTION;
    failure->cause = FTPConnectMessage(client_.GetLastResult(), client_.GetResponseCode(), client_.GetLastFTPResponse(),
                                       settings_.ftp_host, settings_.ftp_port);
    if (failure->cause.empty()) failure->cause = client_.GetErrorText();
    return false;
}

// SSH encrypts every connection: there is no TLS step. The host key must be known or pinned
// before the login is sent; an unknown one is put to the user, a changed one never.
bool CServerTestTask::ConnectSftp(Failure* failure)
{
    const int result = client_.FTPChDir(RootURL(), wxString(), true);
    const SshHostKeyCheck& key = client_.HostKey();
    const SftpFailure cause = client_.SftpFailureOfLast();
    if (result == CURLE_OK) {
        Log("SFTP server test: host key " + key.KeyType() + " " + key.Fingerprint() +
            (key.Verdict() == HostKeyVerdict::Pinned ? " (pinned for this installation)\n" : " (known_hosts)\n"));
        return true;
    }
    if (cause == SftpFailure::HostKeyUnknown || cause == SftpFailure::HostKeyChanged) {
        Log("SFTP server host key refused: " + key.KeyType() + " " + key.Fingerprint() +
            (cause == SftpFailure::HostKeyChanged ? " (known_hosts lists another key for this host)\n" : " (not known)\n"));
        failure->kind = cause == SftpFailure::HostKeyChanged ? TEST_FAILURE_HOST_KEY_CHANGED : TEST_FAILURE_HOST_KEY_UNKNOWN;
        failure->cause = SftpFailureMessage(cause, key.KeyType(), key.Fingerprint());
        if (cause == SftpFailure::HostKeyUnknown && listener_ != nullptr)
            listener_->OnUnknownHostKey(key.KeyType(), key.Fingerprint());
        return false;
    }
    Log("SFTP connection failed: " + client_.GetErrorText() + "\n");
    failure->kind = cause == SftpFailure::LoginRefused ? TEST_FAILURE_LOGIN : TEST_FAILURE_CONNECTION;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        failure->cause = FTPConnectMessage(result, 0, wxString(), settings_.ftp_host, settings_.ftp_port);
        break;
    default:
        failure->cause = FailureCause();
        break;
    }
    return false;
}

// The first contacts of a new FTP account try passive and active data connections in turn; SFTP
// has no data connections to try.
int CServerTestTask::Contact(const CConnectionFallback& fallback, const std::function<int(CCurlClient&)>& probe)
{
    return IsSftp() ? probe(client_) : fallback.Run(client_, probe, context_.Log());
}

bool CServerTestTask::IsSftp() const { return settings_.ftp_protocol == FtpProtocol::Sftp; }

// The cause of the last operation's failure: over SFTP in the user's words when it has a name
// (libcurl's words follow), else the server's last reply, else libcurl's words.
wxString CServerTestTask::FailureCause() const
{
    if (IsSftp()) {
        const wxString named = SftpFailureMessage(client_.SftpFailureOfLast());
        return named.empty() ? client_.GetErrorText() : named + "\n(" + client_.GetErrorText() + ")";
    }
    return Cause(client_.GetLastFTPResponse(), client_.GetErrorText());
}

bool CServerTestTask::FindClash()
{
    const wxString& folder = settings_.package_folder_name;
    if (client_.FTPChDir(BaseURL(), URLPath(folder), true) != CURLE_OK) return false;
    std::string listing;
    if (!ListBaseFolder(&listing)) return false;
    for (const ListingEntry& entry : ParseListing(listing)) {
        if (entry.name == "." || entry.name == "..") continue;
        if (folder.empty() || entry.name.IsSameAs(folder, false)) return true;
    }
    return false;
}

bool CServerTestTask::ListBaseFolder(std::string* listing)
{
    wxString url = BaseURL();
    if (!url.EndsWith("/")) url += "/";
    const auto probe = [&](CCurlClient& client) { return client.GetURLTimeout(url, *listing, 30, true); };
    return Contact(CConnectionFallback::ForTestListing(), probe) == CURLE_OK;
}

// Each level of the FTP folder from the server's root that is not there yet; a failure is only
// logged (the folder step that follows tells whether the folder is usable). Each level made is
// recorded, relative to the account's login folder, so that a rollback takes it away again
// while it is empty.
void CServerTestTask::MakeInstallDirectory()
{
    wxString path = settings_.ftp_dir;
    if (!path.EndsWith("/")) path += "/";
    Log("Creating install directory " + settings_.FtpDirUrl() + "\n");
    install_settings login_folder = settings_;
    login_folder.ftp_dir.clear();
    for (size_t at = path.find('/'); at != wxString::npos; at = path.find('/', at + 1)) {
        const wxString prefix = path.substr(0, at);
        if (prefix.empty() || client_.FTPChDir(RootURL(), URLPath(prefix), true) == CURLE_OK) continue;
        if (client_.FTPMkDir(RootURL(), prefix, true) != CURLE_OK) {
            Log("Directory creation failed : " + prefix + "\n" + Trimmed(client_.GetLastFTPResponse()) + "\n");
            continue;
        }
        context_.CreatedFolders().Add(login_folder, prefix, false, true);
    }
}

bool CServerTestTask::CreateFolders(wxString* error_text, wxString* response)
{
    const wxString& package_folder = settings_.package_folder_name;
    Log("Creating package folder at " + package_folder + "\n");
    Log("Creating work folder at " + settings_.work_dir + "\n");
    Log("Creating tmp folder at " + TmpFolder() + "\n");
    if (!package_folder.empty() && !MakeFolder(package_folder, false, error_text, response)) return false;
    if (!MakeFolder(settings_.work_dir, true, error_text, response)) return false;
    if (!MakeFolder(TmpFolder(), true, error_text, response)) return false;
    TestChmod();
    context_.Progress().work_folders_created = true;
    StoreCapabilities();
    return true;
}

bool CServerTestTask::MakeFolder(const wxString& path, bool temporary, wxString* error_text, wxString* response)
{
    if (client_.FTPChDir(BaseURL(), URLPath(path), true) == CURLE_OK) {
        Log("Directory already exists : " + path + "\n");
        return true;
    }
    if (client_.FTPMkDir(BaseURL(), path, true) != CURLE_OK) {
        Log("Directory creation failed : " + path + "\n");
        *error_text = client_.GetErrorText();
        *response = IsSftp() ? FailureCause() : client_.GetLastFTPResponse();
        return false;
    }
    context_.CreatedFolders().Add(settings_, path, temporary);
    return true;
}

// Once per run: SITE CHMOD on the tmp folder, first with the path in quotes, then bare. The form
// that works stays in force for every later SITE CHMOD of the process.
void CServerTestTask::TestChmod()
{
    if (!caps_.chmod_tested) {
        caps_.chmod_tested = true;
        SetChmodPathQuoting(true);
        if (client_.FTPSetPermission(BaseURL(), TmpFolder(), "777", true) == CURLE_OK) {
            caps_.chmod_quoting = true;
            caps_.chmod_works = true;
            Log("CHMOD successful - using double quotes for path.\n");
        } else {
            SetChmodPathQuoting(false);
            caps_.chmod_works = client_.FTPSetPermission(BaseURL(), TmpFolder(), "777", true) == CURLE_OK;
            caps_.chmod_quoting = false;
            Log(caps_.chmod_works ? "CHMOD successful - not using quotes for path.\n"
                                  : "Unable to set write permission on tmp directory.\n");
        }
    }
    if (caps_.chmod_works) client_.FTPSetPermission(BaseURL(), TmpFolder(), "777", true);
}

bool CServerTestTask::TestUpload(Failure* failure)
{
    const package_script script = context_.Description().ping_script();
    // The upload test and the web address search both need the ping script.
    const wxString problem = ScriptProblem(script, "ping");
    if (!problem.empty()) {
        Log("FTP Test : " + problem + "\n");
        *failure = {TEST_FAILURE_WORDED, problem};
        return false;
    }
    const auto probe = [&](CCurlClient&) { return PutScript(script, false); };
    if (Contact(CConnectionFallback::ForConnectionTest(), probe) == CURLE_OK) {
        if (!context_.CreatedFiles().Contains(ScriptPath(script))) context_.CreatedFiles().Add(settings_, ScriptPath(script), true);
        return true;
    }
    caps_.can_upload = false;
    StoreCapabilities();
    Log("FTP Test : upload file FAILED. CURL error: " + client_.GetErrorText() + "\n");
    *failure = {TEST_FAILURE_UPLOAD, IsSftp() ? FailureCause() : client_.GetErrorText()};
    return false;
}

bool CServerTestTask::TestDelete(Failure* failure)
{
    const wxString path = ScriptPath(context_.Description().ping_script());
    if (client_.FTPDelete(BaseURL(), path, true) != CURLE_OK) {
        caps_.can_delete_files = false;
        StoreCapabilities();
        Log("FTP Test : remove file FAILED\n");
        *failure = {TEST_FAILURE_DELETE, FailureCause()};
        return false;
    }
    caps_.can_delete_files = true;
    context_.CreatedFiles().Remove(created_path{settings_, path, true});
    return true;
}

// A package that brings its Loaders itself replaces the .htaccess an earlier installation left.
void CServerTestTask::RemoveOldHtaccess()
{
    if (!context_.TargetInUse() || !context_.Description().client_relay()) return;
    Log("Removing previous .htaccess\n");
    const wxString& folder = settings_.package_folder_name;
    const wxString path = folder.empty() ? wxString(".htaccess") : folder + "/.htaccess";
    if (client_.FTPDelete(BaseURL(), path, true) != CURLE_OK)
        Log("Unable to remove .htaccess: " + Trimmed(client_.GetLastFTPResponse()) + "\n");
}

bool CServerTestTask::RemoveTmpFolder()
{
    if (!context_.Progress().work_folders_created) {
        Log("No need to delete tmp folder\n");
        return true;
    }
    Log("Deleting tmp folder at " + TmpFolder() + "\n");
    if (client_.FTPRmDir(BaseURL(), TmpFolder(), true) != CURLE_OK) {
        Log("Failed!\n");
        return false;
    }
    context_.Progress().work_folders_created = false;
    // Made again by the folder step: one entry, so the tidy removes it once.
    context_.CreatedFolders().Remove(created_path{settings_, TmpFolder(), true});
    return true;
}

void CServerTestTask::MakeModeTestFolder()
{
    const wxString path = settings_.ModeTestDir();
    if (client_.FTPChDir(BaseURL(), URLPath(path), true) == CURLE_OK) return;
    Log("Creating modetest directory at: " + path + "\n");
    if (client_.FTPMkDir(BaseURL(), path, true) != CURLE_OK) {
        Log("Test directory creation failed : " + path + "\n");
        return;
    }
    context_.CreatedFolders().Add(settings_, path, true);
}

// ---------------------------------------------------------------------------------------------
// Scripts

wxString CServerTestTask::ScriptPath(const package_script& script) const
{
    return settings_.work_dir + "/" + script.name;
}

int CServerTestTask::PutScript(const package_script& script, bool with_retry)
{
    // The script's name comes from the package: it must stay a file of the work folder.
    if (!platform::IsPlainName(script.name)) return CURLE_BAD_FUNCTION_ARGUMENT;
    return client_.PutData(BaseURL() + URLPath(ScriptPath(script)), script.content.data(), script.content.size(),
                           with_retry, true);
}

wxString CServerTestTask::ScriptProblem(const package_script& script, const char* role)
{
    if (script.name.empty())
        return wxString::Format(Translate("The package has no %s script, which this step needs."), role);
    if (!platform::IsPlainName(script.name))
        return wxString::Format(Translate("The package's %s script is named \"%s\", which is not a plain file name."),
                                role, script.name);
    return wxString();
}

bool CServerTestTask::PlaceScript(const package_script& script, const char* role)
{
    const wxString problem = ScriptProblem(script, role);
    if (!problem.empty() && script.name.empty() && wxString(role) == "untar") {
        // The engine itself never asks the untar script anything: a package may do without it.
        Log("The package has no untar script; none is placed.\n");
        return true;
    }
    if (!problem.empty()) {
        Log(problem + "\n");
        Failed({TEST_FAILURE_WORDED, problem});
        return false;
    }
    if (PutScript(script, true) != CURLE_OK) {
        Log(client_.GetErrorText() + "\n");
        Failed({TEST_FAILURE_UPLOAD, client_.GetErrorText()});
        return false;
    }
    if (!context_.CreatedFiles().Contains(ScriptPath(script))) context_.CreatedFiles().Add(settings_, ScriptPath(script), true);
    return true;
}

// ---------------------------------------------------------------------------------------------

wxString CServerTestTask::RootURL() const
{
    return settings_.FtpLoginFolderUrl();
}

void CServerTestTask::StoreCapabilities()
{
    context_.SetCapabilities(caps_);
}

void CServerTestTask::Stage(int code)
{
    if (listener_ != nullptr) listener_->OnTestStage(code);
}

void CServerTestTask::Log(const wxString& text)
{
    context_.Log().Write(text);
}

// The cause goes as it came; ServerTestDiagnosis words it for every front end alike.
void CServerTestTask::Failed(const Failure& failure)
{
    if (listener_ != nullptr)
        listener_->OnServerTestFailed(failure.kind, client_.GetResponseCode(), client_.GetLastResult(), failure.cause);
}
