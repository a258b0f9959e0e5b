// PostForm hands libcurl a form of the deprecated form API (see CurlForm.cpp).
#define CURL_DISABLE_DEPRECATION 1
#include "ftp/CurlClient.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "ftp/CurlForm.h"
#include "ftp/FTPSettings.h"
#include "ftp/ServerText.h"
#include "ftp/TransferListener.h"
#include "ftp/URLParts.h"
#include "ftp/UploadSource.h"
#include "platform/LogEscaping.h"
#include "platform/TextBytes.h"

namespace {

wxString WithTrailingSlash(const wxString& path) { return path.EndsWith("/") ? path : path + "/"; }

// A line break or NUL inside a command would let a path smuggle a second command to the server.
bool IsSingleLine(const std::string& line) { return line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

bool IsSftpUrl(const wxString& url) { return URLParts::Split(platform::BytesFromText(url)).IsSFTP(); }

// The SFTP path of path inside folderUrl's folder (path itself when absolute): absolute, or
// below the login's home folder when the address starts at "/~/". libcurl reads "/~/" in an
// address, but not in a command's quoted argument: there the path goes relative, which SFTP
// servers take from the home folder.
wxString SftpPath(const wxString& folderUrl, const wxString& path)
{
    if (path.StartsWith("/")) return path;
    const URLParts parts = URLParts::Split(platform::BytesFromText(folderUrl));
    wxString folder = "/" + wxString::FromUTF8(PercentDecode(parts.path).c_str());
    if (!folder.EndsWith("/")) folder += "/";
    wxString full = folder + path;
    if (!full.StartsWith("/~/")) return full;
    full = full.Mid(3);
    return full.empty() ? wxString(".") : full;
}

// A path as one argument of libcurl's SFTP commands: in double quotes, with backslashes and
// double quotes escaped (a blank would otherwise end it).
wxString SftpArgument(const wxString& path)
{
    wxString escaped = path;
    escaped.Replace("\\", "\\\\");
    escaped.Replace("\"", "\\\"");
    return "\"" + escaped + "\"";
}

// libcurl's string list, freed with its owner.
class CommandList {
public:
    ~CommandList() { curl_slist_free_all(list_); }
    bool Append(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (!grown) return false;
        list_ = grown;
        return true;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace

// The easy handle of one operation: the kept one (options reset afterwards, connection kept) or
// one of its own (destroyed afterwards).
class CCurlClient::HandleLease {
public:
    HandleLease(CCurlClient& client, bool keep) : client_(client), keep_(keep)
    {
        if (keep_) {
            handle_ = client_.keptHandle_;
        } else {
            handle_ = curl_easy_init();
            client_.capture_.Reset();
        }
    }
    ~HandleLease()
    {
        if (!handle_) return;
        if (keep_)
            curl_easy_reset(handle_);
        else
            curl_easy_cleanup(handle_);
    }
    HandleLease(const HandleLease&) = delete;
    HandleLease& operator=(const HandleLease&) = delete;
    CURL* get() const { return handle_; }

private:
    CCurlClient& client_;
    bool keep_;
    CURL* handle_ = nullptr;
};

CCurlClient::CCurlClient() = default;
CCurlClient::~CCurlClient() = default;

bool CCurlClient::OpenHandle()
{
    CloseHandle();
    keptHandle_ = curl_easy_init();
    keptMulti_ = curl_multi_init();
    capture_.Reset();
    tls_.Reset();
    hostKey_.Reset();
    return keptHandle_ != nullptr && keptMulti_ != nullptr;
}

void CCurlClient::CloseHandle()
{
    if (keptHandle_) curl_easy_cleanup(keptHandle_);
    keptHandle_ = nullptr;
    // After the easy handle: its connection, kept in the multi's cache, is closed here.
    if (keptMulti_) curl_multi_cleanup(keptMulti_);
    keptMulti_ = nullptr;
    folders_.Forget();
}

void CCurlClient::SetHttpLimits(long connect_seconds, long answer_seconds)
{
    httpConnectTimeout_ = connect_seconds;
    httpAnswerTimeout_ = answer_seconds;
}

void CCurlClient::SetProgressInfo(int item, int count, const wxString& path)
{
    progressItem_ = item;
    progressCount_ = count;
    progressPath_ = path;
}

wxString CCurlClient::GetErrorText() const
{
    if (lastResult_ == CURLE_OK) {
        // "No error" would hide why the caller is unhappy; an HTTP error status does not.
        if (!isFTP_ && replyCode_ >= 400) return wxString::Format("HTTP status %d", replyCode_);
        return wxString();
    }
    if (isSFTP_ && hostKey_.Verdict() == HostKeyVerdict::Changed)
        return "The SSH server's host key has changed; someone may be intercepting the connection (" +
               hostKey_.KeyType() + " " + hostKey_.Fingerprint() + ")";
    if (isSFTP_ && hostKey_.Verdict() == HostKeyVerdict::Unknown)
        return "The SSH server's host key is not known (" + hostKey_.KeyType() + " " + hostKey_.Fingerprint() + ")";
    // libcurl calls a 421 a time-out (see FTPErrorMessage.h).
    if (isFTP_ && !isSFTP_ && lastResult_ == CURLE_OPERATION_TIMEDOUT && replyCode_ == 421)
        return "The FTP server refused the connection (" + GetLastFTPResponse() + ")";
    // The bound that ran out is the time waited: either no connection came, or no byte did (a
    // caller's own overall limit is libcurl's to tell).
    if (HttpTimedOut() && overallLimit_ == -1 && !httpConnected_) {
        return wxString::Format("The web server took no connection for %s within %ld seconds",
                                EscapeForLog(httpRequest_), httpConnectTimeout_);
    }
    if (HttpTimedOut() && overallLimit_ == -1) {
        return wxString::Format("No answer from the web server to %s within %ld seconds", EscapeForLog(httpRequest_),
                                httpAnswerTimeout_);
    }
    wxString text = wxString::FromUTF8(curl_easy_strerror(static_cast<CURLcode>(lastResult_)));
    // libcurl quotes the server's words in its particulars ("Got a 500 ftp-server response ...").
    wxString detail = ServerReplyLine(std::string(errorDetail_));
    detail.Trim();
    if (!detail.empty() && detail != text) text += " (" + detail + ")";
    return text;
}

SftpFailure CCurlClient::SftpFailureOfLast() const
{
    if (!isSFTP_) return SftpFailure::None;
    return ClassifySftpFailure(lastResult_, wxString::FromUTF8(errorDetail_), hostKey_.Verdict(), lastWasUpload_);
}

wxString CCurlClient::GetLastFTPResponse() const { return ServerReplyLine(capture_.LastLine()); }

// ---------------------------------------------------------------------------------------------
// Operations

int CCurlClient::GetURL(const wxString& url, std::string& received, bool withRetry)
{
    return Fetch(url, received, false, withRetry, -1);
}

int CCurlClient::GetURLWithProgress(const wxString& url, CTransferListener* listener, std::string& received,
                                    bool keepHandle)
{
    listener_ = listener;
    const int result = Fetch(url, received, keepHandle, true, -1);
    listener_ = nullptr;
    return result;
}

int CCurlClient::GetURLTimeout(const wxString& url, std::string& received, long limitSeconds, bool keepHandle)
{
    return Fetch(url, received, keepHandle, false, limitSeconds);
}

int CCurlClient::GetNameList(const wxString& folderUrl, std::string& received, bool keepHandle)
{
    return Fetch(WithTrailingSlash(folderUrl), received, keepHandle, false, 30, true);
}

int CCurlClient::GetFullListing(const wxString& folderUrl, std::string& received, long limitSeconds, bool keepHandle)
{
    // Plain LIST leaves out names that start with a dot (".htaccess"); most servers take "-a".
    // SFTP lists every name.
    if (IsSftpUrl(folderUrl))
        return Fetch(WithTrailingSlash(folderUrl), received, keepHandle, false, limitSeconds);
    const int result = Fetch(WithTrailingSlash(folderUrl), received, keepHandle, false, limitSeconds, false, "LIST -a");
    if (result == CURLE_OK || replyCode_ < 500 || replyCode_ > 599) return result;
    return Fetch(WithTrailingSlash(folderUrl), received, keepHandle, false, limitSeconds);
}

int CCurlClient::FTPChDir(const wxString& baseUrl, const wxString& path, bool keepHandle)
{
    const wxString folderUrl = WithTrailingSlash(baseUrl + path);
    if (IsSftpUrl(folderUrl)) {
        std::string names;
        return Fetch(folderUrl, names, keepHandle, false, -1, true);
    }
    return RunCommands(folderUrl, wxArrayString(), keepHandle, false);
}

int CCurlClient::FTPMkDir(const wxString& folderUrl, const wxString& path, bool keepHandle)
{
    return RunFileCommand(FileCommand::MakeFolder, folderUrl, path, wxString(), keepHandle, true);
}

int CCurlClient::FTPRmDir(const wxString& folderUrl, const wxString& path, bool keepHandle)
{
    return RunFileCommand(FileCommand::RemoveFolder, folderUrl, path, wxString(), keepHandle, true);
}

int CCurlClient::FTPDelete(const wxString& folderUrl, const wxString& path, bool keepHandle)
{
    return RunFileCommand(FileCommand::Delete, folderUrl, path, wxString(), keepHandle, false);
}

int CCurlClient::FTPSetPermission(const wxString& folderUrl, const wxString& path, const wxString& mode,
                                  bool keepHandle)
{
    return RunFileCommand(FileCommand::SetPermission, folderUrl, path, mode, keepHandle, false);
}

int CCurlClient::FTPRename(const wxString& folderUrl, const wxString& from, const wxString& to, bool keepHandle)
{
    return RunFileCommand(FileCommand::Rename, folderUrl, from, to, keepHandle, false);
}

int CCurlClient::RunFileCommand(FileCommand command, const wxString& folderUrl, const wxString& path,
                                const wxString& argument, bool keepHandle, bool withRetry)
{
    wxArrayString lines;
    if (IsSftpUrl(folderUrl)) {
        const wxString target = SftpArgument(SftpPath(folderUrl, path));
        switch (command) {
        case FileCommand::MakeFolder: lines.Add("mkdir " + target); break;
        case FileCommand::RemoveFolder: lines.Add("rmdir " + target); break;
        case FileCommand::Delete: lines.Add("rm " + target); break;
        case FileCommand::SetPermission: lines.Add("chmod " + argument + " " + target); break;
        case FileCommand::Rename: lines.Add("rename " + target + " " + SftpArgument(SftpPath(folderUrl, argument))); break;
        }
        return RunCommands(WithTrailingSlash(folderUrl), lines, keepHandle, withRetry);
    }
    switch (command) {
    case FileCommand::MakeFolder: lines.Add("MKD " + WithTrailingSlash(path)); break;
    case FileCommand::RemoveFolder: lines.Add("RMD " + WithTrailingSlash(path)); break;
    case FileCommand::Delete: lines.Add("DELE " + path); break;
    case FileCommand::SetPermission:
        // Some servers need the quotes around a path with blanks, others take them as part of the name.
        lines.Add("SITE chmod " + argument + " " + (IsChmodPathQuoting() ? "\"" + path + "\"" : path));
        break;
    case FileCommand::Rename:
        lines.Add("RNFR " + path);
        lines.Add("RNTO " + argument);
        break;
    }
    return RunCommands(folderUrl, lines, keepHandle, withRetry);
}

int CCurlClient::FTPQuote(const wxString& folderUrl, const wxArrayString& commands, bool keepHandle)
{
    return RunCommands(folderUrl, commands, keepHandle, false);
}

int CCurlClient::PutData(const wxString& fileUrl, const void* data, std::size_t length, bool withRetry,
                         bool keepHandle)
{
    // The receive buffer holds the bytes being sent; the read callback copies from it.
    received_.assign(static_cast<const char*>(data), length);
    readOffset_ = 0;
    return Upload(fileUrl, static_cast<std::int64_t>(length), withRetry, keepHandle);
}

int CCurlClient::PutFile(const wxString& fileUrl, CUploadSource* source, CTransferListener* listener,
                         std::int64_t size, bool keepHandle)
{
    source_ = source;
    listener_ = listener;
    const double total = size < 0 ? 0.0 : static_cast<double>(size);
    int result = CURLE_ABORTED_BY_CALLBACK;
    if (!listener || !listener->OnProgress(0, 0, total, 0, progressPath_, progressItem_, progressCount_)) {
        result = Upload(fileUrl, size, true, keepHandle);
        if (result == CURLE_OK && listener)
            listener->OnProgress(0, 0, total, total, progressPath_, progressItem_, progressCount_);
    } else {
        Finish(result);
    }
    source_ = nullptr;
    listener_ = nullptr;
    return result;
}

int CCurlClient::PostForm(const wxString& url, const CCurlForm& form, std::string& received)
{
    HandleLease lease(*this, false);
    CURL* handle = lease.get();
    if (!handle) return Finish(CURLE_FAILED_INIT);
    // A client object may post twice: the answer is this post's alone.
    received_.clear();
    isFTP_ = false;
    errorDetail_[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorDetail_);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // UPLOAD 0 makes the request a GET again, so it must come before the form.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPPOST, form.First());
    const std::string text = platform::BytesFromText(url);
    overallLimit_ = -1;
    httpRequest_ = wxString::FromUTF8(HttpRequestName(text).c_str());
    SetHttpOptions(handle);
    curl_easy_setopt(handle, CURLOPT_URL, text.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CCurlClient::WriteCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    const int result = Finish(PerformOnce(handle));
    if (result == CURLE_OK) received = received_;
    return result;
}

int CCurlClient::PostFields(const wxString& url, const std::string& body, std::string& received, bool withRetry)
{
    received_.clear();
    const int result = Transfer(url, Kind::Fetch, false, withRetry, [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
    });
    if (result == CURLE_OK) received = received_;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Shapes of a transfer

int CCurlClient::Fetch(const wxString& url, std::string& received, bool keepHandle, bool withRetry,
                       long limitSeconds, bool namesOnly, const char* listCommand)
{
    received_.clear();
    overallLimit_ = limitSeconds;
    const int result = Transfer(url, Kind::Fetch, keepHandle, withRetry, [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
        if (namesOnly) curl_easy_setopt(handle, CURLOPT_DIRLISTONLY, 1L);
        if (listCommand) curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, listCommand);
        if (limitSeconds != -1) curl_easy_setopt(handle, CURLOPT_TIMEOUT, limitSeconds);
        if (listener_) SetProgressOptions(handle);
    });
    if (result == CURLE_OK) received = received_;
    return result;
}

int CCurlClient::RunCommands(const wxString& folderUrl, const wxArrayString& commands, bool keepHandle,
                             bool withRetry)
{
    CommandList list;
    errorDetail_[0] = '\0';
    for (const wxString& command : commands) {
        const std::string line = platform::BytesFromText(command);
        if (!IsSingleLine(line)) return Finish(CURLE_BAD_FUNCTION_ARGUMENT);
        if (!list.Append(line)) return Finish(CURLE_FAILED_INIT);
    }
    received_.clear();
    // SFTP commands run before the (empty) transfer, FTP's after the change of folder.
    const bool sftp = IsSftpUrl(folderUrl);
    return Transfer(folderUrl, Kind::FolderCommand, keepHandle, withRetry, [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
        if (list.get()) curl_easy_setopt(handle, sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, list.get());
    });
}

int CCurlClient::Upload(const wxString& fileUrl, std::int64_t size, bool withRetry, bool keepHandle)
{
    return Transfer(fileUrl, Kind::Upload, keepHandle, withRetry, [&](CURL* handle) {
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &CCurlClient::ReadCallback);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        if (size != -1) curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        if (listener_) SetProgressOptions(handle);
    });
}

int CCurlClient::Transfer(const wxString& url, Kind kind, bool keepHandle, bool withRetry,
                          const std::function<void(CURL*)>& setOptions)
{
    lastWasUpload_ = kind == Kind::Upload;
    HandleLease lease(*this, keepHandle);
    CURL* handle = lease.get();
    if (!handle) return Finish(CURLE_FAILED_INIT);
    SetCommonOptions(handle, kind);
    setOptions(handle);
    if (!SetURL(handle, url, keepHandle)) return Finish(CURLE_NOT_BUILT_IN);
    if (kind == Kind::Upload) {
        // An upload has no body to receive; nothing may reach the buffer that holds PutData's bytes.
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CCurlClient::DiscardCallback);
    } else {
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CCurlClient::WriteCallback);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    }
    if (!isFTP_) SetHttpOptions(handle);
    else if (cancelled_) SetProgressOptions(handle);
    return Run(handle, keepHandle, withRetry);
}

// ---------------------------------------------------------------------------------------------
// Options

void CCurlClient::SetCommonOptions(CURL* handle, Kind kind)
{
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, platform::BytesFromText(caFile_).c_str());
    errorDetail_[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorDetail_);
    // One CWD with the whole folder; libcurl then skips it when the connection is already there.
    curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // A folder URL with no body: log in, change folder, run the commands, list nothing.
    if (kind == Kind::FolderCommand) curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeout_);
    curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, responseTimeout_);
    // Several clients run on threads: time-outs must not rely on signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (kind != Kind::FolderCommand && IsActiveMode()) curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
}

bool CCurlClient::SetURL(CURL* handle, const wxString& url, bool keepHandle)
{
    std::string text = platform::BytesFromText(url);
    const URLParts parts = URLParts::Split(text);
    isSFTP_ = parts.IsSFTP();
    isFTP_ = parts.IsFTP() || isSFTP_;
    if (!isFTP_) httpRequest_ = wxString::FromUTF8(HttpRequestName(text).c_str());
    if (isSFTP_) {
        capture_.BeginOperation(parts.password);
        // A kept handle's connection was checked when it was made.
        if (!keepHandle) hostKey_.Reset();
        SetSshOptions(handle);
    } else if (isFTP_) {
        if (keepHandle) text = folders_.Prepare(text);
        capture_.BeginOperation(parts.password);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CCurlClient::DebugCallback);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        // A kept handle's connections add up (a command on its open control connection makes
        // no handshake); each operation starts with no certificate problem.
        if (keepHandle) tls_.ForgetCertificate();
        else tls_.Reset();
        if (!tls_.Apply(handle, GetFtpTls())) return false;
    }
    curl_easy_setopt(handle, CURLOPT_URL, text.c_str());
    return true;
}

void CCurlClient::SetSshOptions(CURL* handle)
{
    const SshSettings ssh = GetSshSettings();
    hostKey_.Apply(handle, ssh.knownHostsFile, ssh.hostKeyPin);
    long methods = CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
    if (!ssh.keyFile.empty()) {
        methods |= CURLSSH_AUTH_PUBLICKEY;
        curl_easy_setopt(handle, CURLOPT_SSH_PRIVATE_KEYFILE, platform::BytesFromText(ssh.keyFile).c_str());
        const wxString publicKey = ssh.keyFile + ".pub";
        if (wxFileName::FileExists(publicKey))
            curl_easy_setopt(handle, CURLOPT_SSH_PUBLIC_KEYFILE, platform::BytesFromText(publicKey).c_str());
        if (!ssh.passphrase.empty())
            curl_easy_setopt(handle, CURLOPT_KEYPASSWD, platform::BytesFromText(ssh.passphrase).c_str());
    }
    if (ssh.useAgent) methods |= CURLSSH_AUTH_AGENT;
    curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES, methods);
}

// A helper script answers only when its step ends, so the wait for the first byte is the long
// one; the same bound then ends an answer that stops moving. The progress callback runs
// throughout, so that a cancel cuts the wait at once.
void CCurlClient::SetHttpOptions(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, httpConnectTimeout_);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, httpAnswerTimeout_);
    SetProgressOptions(handle);
}

void CCurlClient::SetProgressOptions(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CCurlClient::ProgressCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
}

// ---------------------------------------------------------------------------------------------
// Performing

int CCurlClient::Run(CURL* handle, bool keepHandle, bool withRetry)
{
    const int result = withRetry ? PerformWithRetry(handle) : PerformOnce(handle);
    if (isFTP_ && !isSFTP_ && keepHandle) folders_.Complete(capture_.TakeLoginFolder(), result);
    return Finish(result);
}

namespace {

// How long to wait for socket activity before driving the transfer again. libcurl 7.88 sometimes
// returns with no socket to watch at all, typically right after an EPSV or PASV reply that
// arrived at once, before it has started the data connection; then it only goes on when driven
// again, so the wait is kept to a millisecond.
int PollMilliseconds(CURLM* multi)
{
    // fd_set comes with curl.h (sys/select.h here, winsock2.h on Windows).
    fd_set read_set, write_set, error_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&error_set);
    int max_fd = -1;
    if (curl_multi_fdset(multi, &read_set, &write_set, &error_set, &max_fd) != CURLM_OK) return 1;
    return max_fd == -1 ? 1 : 10;
}

}  // namespace

// curl_easy_perform, but on a multi handle of our own that waits at most 10 ms for socket
// activity, and 1 ms when libcurl watches no socket (see PollMilliseconds): curl_easy_perform
// would sleep its full second there before it connects the data connection, a second per file
// in a file-by-file upload. The kept handle's multi handle keeps its connection cache, so
// consecutive operations still share one control connection.
int CCurlClient::PerformOnce(CURL* handle)
{
    requestStart_ = std::chrono::steady_clock::now();
    noFirstByte_ = false;
    const bool kept = handle == keptHandle_;
    CURLM* multi = kept ? keptMulti_ : curl_multi_init();
    int result = CURLE_FAILED_INIT;
    if (multi != nullptr && curl_multi_add_handle(multi, handle) == CURLM_OK) {
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (running > 0 && curl_multi_poll(multi, nullptr, 0, PollMilliseconds(multi), nullptr) != CURLM_OK)
                break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle) result = message->data.result;
        }
        curl_multi_remove_handle(multi, handle);
    }
    if (!kept && multi != nullptr) curl_multi_cleanup(multi);
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    replyCode_ = static_cast<int>(code);
    double connect_seconds = 0;
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME, &connect_seconds);
    httpConnected_ = connect_seconds > 0;
    if (noFirstByte_ && result == CURLE_ABORTED_BY_CALLBACK) result = CURLE_OPERATION_TIMEDOUT;
    return result;
}

// Up to three attempts. Between attempts the thread waits 100 ms, and the second and third
// attempts open a new control connection, since a wedged connection is the usual cause.
int CCurlClient::PerformWithRetry(CURL* handle)
{
    int result = CURLE_OK;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1) curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        result = PerformOnce(handle);
        if (IsFinal(result)) break;
        // A stream that has been read from cannot be sent again from its start.
        if (source_ && source_->BytesRead() != 0) break;
        readOffset_ = 0;
        wxMilliSleep(100);
    }
    return result;
}

// Success, and failures that another attempt cannot mend: the host, the login, the folder, a
// refused command, an abort, or a file the server will not give or take (550, 553).
// libcurl 7.x reports a refused login as 67 and a missing file as 78, where the rule's numbers
// (10; 19 with 550) come from older releases: they are final for the same reason.
bool CCurlClient::IsFinal(int result) const
{
    // A web server that let the bound pass once will do it again, and the script it runs may
    // still be at work: asking again would only double the wait.
    if (!isFTP_ && result == CURLE_OPERATION_TIMEDOUT) return true;
    switch (result) {
    case 0: case 6: case 7: case 9: case 10: case 21: case 42:
    case CURLE_LOGIN_DENIED: case CURLE_REMOTE_FILE_NOT_FOUND: case CURLE_REMOTE_DISK_FULL:
    // The certificate and the server's TLS answer are the same on the next attempt.
    case CURLE_PEER_FAILED_VERIFICATION: case CURLE_USE_SSL_FAILED: case CURLE_NOT_BUILT_IN:
        return true;
    case 19: case 25:
        return replyCode_ == 550 || replyCode_ == 553;
    default:
        return false;
    }
}

// libcurl's low-speed check counts the bytes sent too, and goes by its speed over the last few
// seconds: after a request with a body it starts to count only seconds later. So the first byte
// of the answer has a bound of its own, from the request's start.
bool CCurlClient::NoFirstByteYet()
{
    if (std::chrono::steady_clock::now() - requestStart_ < std::chrono::seconds(httpAnswerTimeout_)) return false;
    noFirstByte_ = true;
    return true;
}

int CCurlClient::Finish(int result)
{
    lastResult_ = result;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Callbacks (called by libcurl on the transferring thread; no exception may leave them)

size_t CCurlClient::WriteCallback(char* data, size_t size, size_t count, void* client)
{
    try {
        static_cast<CCurlClient*>(client)->received_.append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;  // libcurl ends the transfer with a write error
    }
}

size_t CCurlClient::DiscardCallback(char* data, size_t size, size_t count, void* client) { return size * count; }

size_t CCurlClient::ReadCallback(char* buffer, size_t size, size_t count, void* client)
{
    if (size != 1) return 0;
    CCurlClient& self = *static_cast<CCurlClient*>(client);
    try {
        if (self.source_) return self.source_->Read(buffer, size, count);
    } catch (...) {
        return CURL_READFUNC_ABORT;
    }
    const size_t left = self.received_.size() - std::min(self.readOffset_, self.received_.size());
    const size_t given = std::min(count, left);
    std::memcpy(buffer, self.received_.data() + self.readOffset_, given);
    self.readOffset_ += given;
    return given;
}

int CCurlClient::ProgressCallback(void* client, curl_off_t downloadTotal, curl_off_t downloaded,
                                  curl_off_t uploadTotal, curl_off_t uploaded)
{
    CCurlClient& self = *static_cast<CCurlClient*>(client);
    try {
        if (self.cancelled_ && self.cancelled_()) return 1;
        if (!self.isFTP_ && downloaded == 0 && self.NoFirstByteYet()) return 1;
        if (!self.listener_) return 0;
        return self.listener_->OnProgress(static_cast<double>(downloadTotal), static_cast<double>(downloaded),
                                          static_cast<double>(uploadTotal), static_cast<double>(uploaded),
                                          self.progressPath_, self.progressItem_, self.progressCount_)
                   ? 1
                   : 0;
    } catch (...) {
        return 1;
    }
}

int CCurlClient::DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* client)
{
    CCurlClient& self = *static_cast<CCurlClient*>(client);
    try {
        if (type == CURLINFO_HEADER_OUT) self.capture_.OnCommandSent(data, size);
        if (type == CURLINFO_HEADER_IN) self.capture_.OnLineReceived(data, size);
    } catch (...) {
    }
    return 0;
}
