// What an SFTP failure is called, from libcurl's result, its particulars and the host key check,
// and the words the user reads for it.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "ftp/SftpFailure.h"

namespace {

TEST(SftpFailureTest, ResultsAndParticularsNameTheCause)
{
    // Each row: the libcurl result, its detail text, the host key verdict, whether a write was
    // under way, and the cause ClassifySftpFailure must give.
    struct Row {
        const char* name;
        int result;
        const char* detail;
        HostKeyVerdict verdict;
        bool writing;
        SftpFailure cause;
    };
    const Row rows[] = {
        {"success", CURLE_OK, "", HostKeyVerdict::Known, false, SftpFailure::None},
        {"changed key wins over the result", CURLE_PEER_FAILED_VERIFICATION, "", HostKeyVerdict::Changed, false,
         SftpFailure::HostKeyChanged},
        {"unknown key", CURLE_PEER_FAILED_VERIFICATION, "", HostKeyVerdict::Unknown, false, SftpFailure::HostKeyUnknown},
        {"login", CURLE_LOGIN_DENIED, "Authentication failure", HostKeyVerdict::Known, false, SftpFailure::LoginRefused},
        {"refused quote: permission", CURLE_QUOTE_ERROR, "mkdir command failed: Permission denied",
         HostKeyVerdict::Known, false, SftpFailure::PermissionDenied},
        {"refused quote: no such folder", CURLE_QUOTE_ERROR, "rmdir command failed: No such file or directory",
         HostKeyVerdict::Known, false, SftpFailure::NoSuchFile},
        {"upload refused at the open", CURLE_REMOTE_ACCESS_DENIED, "Upload failed: Permission denied (3/-31)",
         HostKeyVerdict::Known, true, SftpFailure::PermissionDenied},
        {"write refused: the disk", CURLE_SSH, "", HostKeyVerdict::Known, true, SftpFailure::DiskFull},
        {"SSH error outside a write", CURLE_SSH, "", HostKeyVerdict::Known, false, SftpFailure::Other},
        {"connection broke", CURLE_RECV_ERROR, "", HostKeyVerdict::Known, true, SftpFailure::ConnectionLost},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClassifySftpFailure(row.result, row.detail, row.verdict, row.writing), row.cause);
    }
}

TEST(SftpFailureTest, HostKeyTextsNameTypeAndFingerprintAndTheChangeWarns)
{
    // A sample fingerprint in the SHA256: form, checked only for appearing in the text.
    const wxString fingerprint = "SHA256:QuW4U2DcepdFYeB6GE1MGgxiuKjh1ToNQzOvrhdtSlY";
    for (const SftpFailure cause : {SftpFailure::HostKeyUnknown, SftpFailure::HostKeyChanged}) {
        const wxString text = SftpFailureMessage(cause, "ssh-ed25519", fingerprint);
        EXPECT_NE(text.Find("ssh-ed25519"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find(fingerprint), wxNOT_FOUND) << text;
        // The word appears in the changed-key warning and in no unknown-key message.
        EXPECT_EQ(text.Find("intercepting") != wxNOT_FOUND, cause == SftpFailure::HostKeyChanged) << text;
    }
    // The empty text for Other means the caller shows libcurl's own message.
    EXPECT_TRUE(SftpFailureMessage(SftpFailure::Other).empty()) << "libcurl's words are shown instead";
}

}  // namespace
