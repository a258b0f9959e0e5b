#pragma once
// CCurlClient: every FTP and SFTP command, upload and HTTP request of the installer, over one
// libcurl easy handle per object.
//
// One object per thread that transfers (an upload thread, a browser worker, an engine task); an
// object is never used by two threads at once, but any number of objects may run in parallel.
// InitCurlLibrary (FTPSettings.h) must have run on the main thread before the first object exists.
//
// Every operation returns the libcurl result code (0 = success) and keeps it, the server's reply
// code and the last FTP reply line for the caller's messages. The keep-handle flag makes an
// operation run on the handle from OpenHandle, so that consecutive operations share one logged-in
// control connection; without it the operation uses a handle of its own. Either way no option
// outlives the operation. Operations marked "retry" below try up to three times (see
// PerformWithRetry).
//
// URLs carry the user name and password; the client never logs them, and no text it returns
// contains the password.
//
// SFTP ("sftp://user:password@host:port/absolute/path"): the folder operations below mean the
// same as over FTP and run as libcurl's SFTP commands ("mkdir", "rmdir", "rm", "chmod",
// "rename") on the absolute path of folderUrl's folder joined with path; listings are SFTP's own
// (hidden names included). The process-wide SSH settings (SshSettings.h) add a key file or the
// SSH agent to the password, and every connection's host key passes their known_hosts and pin
// before the login is sent (SshHostKey.h); a refused key ends the operation with
// CURLE_PEER_FAILED_VERIFICATION, and HostKey() tells what was seen.
// SftpFailureOfLast names the cause of a failure.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <curl/curl.h>

#include "ftp/FTPFolderMemory.h"
#include "ftp/FTPReplyCapture.h"
#include "ftp/FtpTlsPeer.h"
#include "ftp/SftpFailure.h"
#include "ftp/SshHostKey.h"
#include "ftp/SshSettings.h"

class CCurlForm;

class CTransferListener;
class CUploadSource;

class CCurlClient {
public:
    CCurlClient();
    // Does not close a kept handle: call CloseHandle first.
    virtual ~CCurlClient();
    CCurlClient(const CCurlClient&) = delete;
    CCurlClient& operator=(const CCurlClient&) = delete;

    // Creates the kept handle; false when the library refuses.
    bool OpenHandle();
    void CloseHandle();

    // Fetches a document (an FTP folder URL gives its listing) on a handle of its own. received
    // is replaced only on success. Retry only with withRetry.
    int GetURL(const wxString& url, std::string& received, bool withRetry);
    // As GetURL, reporting progress to listener (may be null), which may abort. Retry.
    int GetURLWithProgress(const wxString& url, CTransferListener* listener, std::string& received,
                           bool keepHandle);
    // As GetURL with an overall time limit in seconds; -1 sets none. No retry.
    int GetURLTimeout(const wxString& url, std::string& received, long limitSeconds, bool keepHandle);

    // The names in an FTP folder (NLST of folderUrl, one per line, as the server gives them),
    // within 30 seconds. received is replaced only on success. No retry.
    int GetNameList(const wxString& folderUrl, std::string& received, bool keepHandle);
    // The long listing of an FTP folder with its hidden entries ("LIST -a"; plain LIST when the
    // server refuses the option), within limitSeconds. received is replaced only on success. No
    // retry.
    int GetFullListing(const wxString& folderUrl, std::string& received, long limitSeconds, bool keepHandle);

    // Logs in and changes into baseUrl + path + "/" (no second "/"); lists nothing (SFTP, which
    // has no change of folder: lists it, so that a missing folder fails). No retry.
    int FTPChDir(const wxString& baseUrl, const wxString& path, bool keepHandle);
    // "MKD path/" in folderUrl's folder. Retry.
    int FTPMkDir(const wxString& folderUrl, const wxString& path, bool keepHandle);
    // "RMD path/" in folderUrl's folder. Retry.
    int FTPRmDir(const wxString& folderUrl, const wxString& path, bool keepHandle);
    // "DELE path" in folderUrl's folder. No retry.
    int FTPDelete(const wxString& folderUrl, const wxString& path, bool keepHandle);
    // "SITE chmod mode path", the path in double quotes when chmod path quoting is on. No retry.
    int FTPSetPermission(const wxString& folderUrl, const wxString& path, const wxString& mode,
                         bool keepHandle);
    // "RNFR from", "RNTO to" in folderUrl's folder (SFTP: "rename"; an existing "to" is replaced
    // where the server allows it). No retry.
    int FTPRename(const wxString& folderUrl, const wxString& from, const wxString& to, bool keepHandle);
    // Runs each command line in folderUrl's folder after login (SFTP: libcurl's SFTP commands with
    // the paths as they are given). A failing command gives 21 and
    // leaves the server's reply in GetLastFTPResponse. A line holding a line break or NUL is
    // refused with 43 before anything is sent. No retry.
    int FTPQuote(const wxString& folderUrl, const wxArrayString& commands, bool keepHandle);

    // Stores length bytes (copied) as fileUrl. With withRetry a new attempt sends from byte 0.
    int PutData(const wxString& fileUrl, const void* data, std::size_t length, bool withRetry, bool keepHandle);
    // Stores the bytes of source as fileUrl; size -1 when unknown. listener (may be null) sees the
    // start and, on success, the end of the file even when libcurl reports no progress. Retry,
    // unless the source has already handed out bytes.
    int PutFile(const wxString& fileUrl, CUploadSource* source, CTransferListener* listener, std::int64_t size,
                bool keepHandle);

    // HTTP POST of form on a handle of its own; received is replaced only on success. No retry.
    int PostForm(const wxString& url, const CCurlForm& form, std::string& received);
    // HTTP POST of body (application/x-www-form-urlencoded, already escaped) on a handle of its
    // own, so that what it carries stays out of the URL and the web server's access log.
    // received is replaced only on success. Retry only with withRetry.
    int PostFields(const wxString& url, const std::string& body, std::string& received, bool withRetry);

    // curl_easy_strerror of the last result, followed by libcurl's particulars in brackets when
    // it gave any ("Couldn't connect to server (Failed to connect to ... Connection refused)").
    // After a transfer that succeeded: the HTTP status when it was an error, else "". An HTTP
    // request that ran out of time names the request (HttpRequestName) and the bound that ran
    // out, of connecting or of the answer, instead. Control characters from the server are escaped: the text fits one log line.
    wxString GetErrorText() const;
    int GetResponseCode() const { return replyCode_; }
    int GetLastResult() const { return lastResult_; }
    const std::string& GetReceivedData() const { return received_; }
    // The TLS of the last FTP operation's connections: used or not, the certificate seen and why
    // it did not verify (FtpTlsPeer.h).
    const TlsPeerCheck& GetTls() const { return tls_; }
    // The last line the FTP server sent, without its CR LF and with control characters escaped
    // (EscapeForLog), or "" before any FTP contact.
    wxString GetLastFTPResponse() const;
    // The last operation was an HTTP request that gave up waiting (connect or answer time-out).
    bool HttpTimedOut() const { return !isFTP_ && lastResult_ == CURLE_OPERATION_TIMEDOUT; }

    // FTP: seconds; both default to 20.
    void SetConnectTimeout(long seconds) { connectTimeout_ = seconds; }
    long GetConnectTimeout() const { return connectTimeout_; }
    void SetResponseTimeout(long seconds) { responseTimeout_ = seconds; }
    long GetResponseTimeout() const { return responseTimeout_; }
    // HTTP (every request of GetURL*, PostForm): seconds to connect, and seconds the request may
    // go without receiving a byte, before the answer starts (a helper script answers only when
    // its step ends) and while it streams. Defaults kHttpConnectSeconds and kHttpAnswerSeconds.
    // A request that runs out of either ends with CURLE_OPERATION_TIMEDOUT and is not retried.
    void SetHttpLimits(long connect_seconds, long answer_seconds);
    // The most an SFTP upload hands libssh2 at once: one SFTP write request (libssh2 sends at most
    // 30000 bytes in one), answered before the next piece goes. Larger pieces travel as several
    // requests at once, and with libssh2 1.10 a run over a 20 ms round trip then corrupted the
    // heap.
    static constexpr int kSftpUploadPiece = 30000;
    static constexpr long kHttpConnectSeconds = 20;
    static constexpr long kHttpAnswerSeconds = 120;
    // Asked on the transferring thread while any operation runs (a few times a second even while
    // nothing arrives); true aborts it at once with CURLE_ABORTED_BY_CALLBACK, never retried.
    // The engine passes its worker's cancel flag. Empty for none.
    void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // A file of certificate authorities that https peers must be signed by, instead of the
    // system's ("" for the system's). Peers are always verified.
    void SetCertificateAuthorities(const wxString& file) { caFile_ = file; }
    // The host key of the last SFTP operation's connection and the verdict on it.
    const SshHostKeyCheck& HostKey() const { return hostKey_; }
    // The cause of the last operation's failure when it was an SFTP operation (None after success).
    SftpFailure SftpFailureOfLast() const;
    // Passed unchanged to the listener (the upload pool: the file's number, its list's size, its path).
    void SetProgressInfo(int item, int count, const wxString& path);

private:
    class HandleLease;
    enum class Kind { Fetch, FolderCommand, Upload };
    // The folder operations both protocols have, each turned into its FTP or SFTP command lines.
    enum class FileCommand { MakeFolder, RemoveFolder, Delete, SetPermission, Rename };
    int RunFileCommand(FileCommand command, const wxString& folderUrl, const wxString& path, const wxString& argument,
                       bool keepHandle, bool withRetry);

    int Fetch(const wxString& url, std::string& received, bool keepHandle, bool withRetry, long limitSeconds,
              bool namesOnly = false, const char* listCommand = nullptr);
    int RunCommands(const wxString& folderUrl, const wxArrayString& commands, bool keepHandle, bool withRetry);
    int Upload(const wxString& fileUrl, std::int64_t size, bool withRetry, bool keepHandle);
    // Runs one operation: handle, common options, the caller's options, URL, receiving, perform.
    int Transfer(const wxString& url, Kind kind, bool keepHandle, bool withRetry,
                 const std::function<void(CURL*)>& setOptions);

    void SetCommonOptions(CURL* handle, Kind kind);
    // False when the operation must not run (its TLS settings cannot be honoured).
    bool SetURL(CURL* handle, const wxString& url, bool keepHandle);
    void SetProgressOptions(CURL* handle);
    void SetSshOptions(CURL* handle);
    void SetHttpOptions(CURL* handle);
    int Run(CURL* handle, bool keepHandle, bool withRetry);
    int PerformOnce(CURL* handle);
    int PerformWithRetry(CURL* handle);
    bool IsFinal(int result) const;
    // Called while an HTTP answer has not begun: true (and noted) once the answer bound is over.
    bool NoFirstByteYet();
    int Finish(int result);

    static size_t WriteCallback(char* data, size_t size, size_t count, void* client);
    static size_t DiscardCallback(char* data, size_t size, size_t count, void* client);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* client);
    static int ProgressCallback(void* client, curl_off_t downloadTotal, curl_off_t downloaded,
                                curl_off_t uploadTotal, curl_off_t uploaded);
    static int DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* client);

    CURL* keptHandle_ = nullptr;
    CURLM* keptMulti_ = nullptr;  // the kept handle's transfers and its connection cache
    std::string received_;
    std::size_t readOffset_ = 0;
    CUploadSource* source_ = nullptr;
    CTransferListener* listener_ = nullptr;
    long connectTimeout_ = 20;
    long responseTimeout_ = 20;
    long httpConnectTimeout_ = kHttpConnectSeconds;
    long httpAnswerTimeout_ = kHttpAnswerSeconds;
    std::function<bool()> cancelled_;
    wxString httpRequest_;        // the last HTTP request, as HttpRequestName gives it
    bool httpConnected_ = false;  // it got as far as a connection
    long overallLimit_ = -1;      // GetURLTimeout's limit of the last fetch
    std::chrono::steady_clock::time_point requestStart_;  // of the running attempt
    bool noFirstByte_ = false;    // the running attempt was aborted for want of an answer
    int progressItem_ = 0;
    int progressCount_ = 0;
    wxString progressPath_;
    wxString caFile_;
    char errorDetail_[CURL_ERROR_SIZE] = {};  // libcurl's own words on the last failure
    int lastResult_ = 0;
    int replyCode_ = 0;
    bool isFTP_ = false;          // the running operation talks to a file server (FTP or SFTP)
    bool isSFTP_ = false;         // ... over SFTP
    bool lastWasUpload_ = false;  // the last operation stored a file
    SshHostKeyCheck hostKey_;     // of the last SFTP operation
    TlsPeerCheck tls_;            // of the last FTP operation
    CFTPReplyCapture capture_;    // of the handle the last operation ran on
    CFTPFolderMemory folders_;    // of the kept handle's connection
};
