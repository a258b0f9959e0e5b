#include "ftp/SftpFailure.h"

#include <curl/curl.h>

namespace {

// libcurl reports a refused quote command with CURLE_QUOTE_ERROR and puts the SFTP status into
// its particulars in libssh2's words.
SftpFailure FromStatusText(const wxString& detail)
{
    const wxString text = detail.Lower();
    if (text.Contains("permission denied")) return SftpFailure::PermissionDenied;
    if (text.Contains("no such file") || text.Contains("no such path")) return SftpFailure::NoSuchFile;
    if (text.Contains("quota") || text.Contains("no space") || text.Contains("disk full")) return SftpFailure::DiskFull;
    if (text.Contains("connection lost") || text.Contains("no connection")) return SftpFailure::ConnectionLost;
    return SftpFailure::Other;
}

}  // namespace

SftpFailure ClassifySftpFailure(int result, const wxString& detail, HostKeyVerdict verdict)
{
    if (result == CURLE_OK) return SftpFailure::None;
    if (verdict == HostKeyVerdict::Changed) return SftpFailure::HostKeyChanged;
    if (verdict == HostKeyVerdict::Unknown) return SftpFailure::HostKeyUnknown;
    switch (result) {
    case CURLE_LOGIN_DENIED:
        return SftpFailure::LoginRefused;
    case CURLE_REMOTE_ACCESS_DENIED:
        return SftpFailure::PermissionDenied;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return SftpFailure::NoSuchFile;
    case CURLE_REMOTE_DISK_FULL:
        return SftpFailure::DiskFull;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return SftpFailure::ConnectionLost;
    default:
        return FromStatusText(detail);
    }
}
