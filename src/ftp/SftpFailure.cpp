/*
 * Turns a failed SFTP operation into one cause and that cause into words for the user.
 * ClassifySftpFailure looks at the outcome in a fixed order: success, then the host key verdict,
 * then libcurl codes with a fixed meaning, and last the text of libcurl's particulars.
 * SftpFailureMessage and TrustHostKeyQuestion build translated texts from whole sentences, and
 * both name the key through DescribeHostKey.
 */
#include "ftp/SftpFailure.h"

#include "translation/Translate.h"

#include <curl/curl.h>

namespace {

// libcurl reports a refused quote command with CURLE_QUOTE_ERROR and puts the SFTP status into
// its particulars in libssh2's words.
SftpFailure FromStatusText(const wxString& detail)
{
    // Lowercased, so libssh2's "Permission denied" matches. The first test that matches wins: a
    // detail naming both a denied permission and a missing file counts as PermissionDenied.
    const wxString text = detail.Lower();
    if (text.Contains("permission denied")) return SftpFailure::PermissionDenied;
    if (text.Contains("no such file") || text.Contains("no such path")) return SftpFailure::NoSuchFile;
    if (text.Contains("quota") || text.Contains("no space") || text.Contains("disk full")) return SftpFailure::DiskFull;
    if (text.Contains("connection lost") || text.Contains("no connection")) return SftpFailure::ConnectionLost;
    return SftpFailure::Other;
}

}  // namespace

SftpFailure ClassifySftpFailure(int result, const wxString& detail, HostKeyVerdict verdict, bool writing)
{
    // Success gives None whatever the verdict.
    if (result == CURLE_OK) return SftpFailure::None;
    // The verdict comes before the result code, so a refused key is named as such whatever code
    // libcurl returned for the aborted connection.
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
    case CURLE_SSH:
        // A CURLE_SSH that carries particulars is judged by their text instead, for example "mkdir
        // command failed: Permission denied" gives PermissionDenied.
        if (writing && detail.empty()) return SftpFailure::DiskFull;
        return FromStatusText(detail);
    default:
        // Every other code, CURLE_QUOTE_ERROR among them, depends on its particulars; an empty
        // detail ends as Other.
        return FromStatusText(detail);
    }
}

wxString DescribeHostKey(const wxString& keyType, const wxString& fingerprint)
{
    return wxString::Format(Translate("Host key: %s, fingerprint %s"), keyType, fingerprint);
}

wxString SftpFailureMessage(SftpFailure cause, const wxString& keyType, const wxString& fingerprint)
{
    // Each sentence is its own catalog key, so translators see whole sentences.
    switch (cause) {
    case SftpFailure::HostKeyUnknown:
        return Translate("The SFTP server's host key is not known.\n") + DescribeHostKey(keyType, fingerprint);
    case SftpFailure::HostKeyChanged:
        // Three separate catalog sentences, followed by the key, as in the unknown-key text.
        return Translate("WARNING: the SFTP server's host key has changed!\n") +
               Translate("Someone may be intercepting the connection. If the host really changed its key, check "
                         "the new one with the host and accept it again.\n") +
               DescribeHostKey(keyType, fingerprint);
    case SftpFailure::LoginRefused:
        return Translate("SFTP login refused: the user name, the password or the key was not accepted.");
    case SftpFailure::PermissionDenied:
        return Translate("SFTP permission denied.\n") +
               Translate("Please check the SFTP user has write permissions in the target folder.");
    case SftpFailure::NoSuchFile:
        return Translate("No such file or folder on the SFTP server.\n") +
               Translate("Please check the folder exists and that you can access it.");
    case SftpFailure::DiskFull:
        return Translate("The SFTP server's disk is full, or the account's quota is used up.");
    case SftpFailure::ConnectionLost:
        return Translate("The connection with the SFTP server has been lost.");
    case SftpFailure::None:
    case SftpFailure::Other:
        break;
    }
    // None and Other have no text of their own and come here empty.
    return wxString();
}

wxString TrustHostKeyQuestion(const wxString& keyType, const wxString& fingerprint)
{
    // Opens with the same catalog sentence as the HostKeyUnknown message, so both texts share one
    // translation.
    return Translate("The SFTP server's host key is not known.\n") + DescribeHostKey(keyType, fingerprint) +
           Translate("\n\nCompare the fingerprint with the one your host publishes.\n") +
           Translate("Trust exactly this key for this installation?");
}
