/*
 * Turns the server test's results into what the user sees. Diagnose pairs a failure's wording with
 * the account field it concerns, as given by ftpaccount::FieldOfFailure. ClashQuestion words the
 * question asked before installing into a target that is in use. TlsAfterConnection fixes the
 * encryption mode once a connection has been made.
 */
#include "engine/remote/ServerTestDiagnosis.h"

#include "translation/Translate.h"

#include <curl/curl.h>

namespace servertest {

namespace {

// Puts the server's last reply after a blank line, under a translated heading.
wxString LastReply(const wxString& cause)
{
    return "\n\n" + Translate("Last response from FTP server:\n") + cause;
}

wxString CheckPermissions() { return Translate("Please check permissions on the target FTP server."); }

// Four failure kinds get fixed translated wording. Any other kind returns cause unchanged, because
// the worker has already worded it.
wxString Worded(ServerTestFailure kind, int curl_result, const wxString& cause)
{
    switch (kind) {
    case TEST_FAILURE_MAKE_FOLDER:
        return Translate("Unable to create a folder on the FTP server.\n") +
               Translate("Please check the FTP user has write permissions in the target folder.") + LastReply(cause);
    case TEST_FAILURE_UPLOAD:
        // When the data connection could not be opened, the text points to connection settings and
        // a firewall, and the server's reply is left out.
        if (curl_result == CURLE_COULDNT_CONNECT) {
            return Translate("The connection failed while trying to transfer a file,\nalthough creation of a "
                             "temporary folder was possible.\n\n") +
                   Translate("Please check connection settings.\n\n") +
                   Translate("It is possible a firewall is preventing the FTP connection.");
        }
        return Translate("This program was unable to upload a file to the FTP server,\nalthough creation of a "
                         "temporary folder was possible.\n") +
               CheckPermissions() + LastReply(cause);
    case TEST_FAILURE_DELETE:
        return Translate("Unable to delete a temporary file on the FTP server,\nalthough creation of a temporary "
                         "folder\nand uploading of a test file was possible.\n") +
               CheckPermissions() + LastReply(cause);
    case TEST_FAILURE_REMOVE_FOLDER:
        return Translate("Unable to delete a temporary folder on the FTP server.\n") + CheckPermissions() +
               LastReply(cause);
    default:
        return cause;
    }
}

}  // namespace

Diagnosis Diagnose(ServerTestFailure kind, int curl_result, const wxString& cause)
{
    return Diagnosis{ftpaccount::FieldOfFailure(kind, curl_result), Worded(kind, curl_result, cause)};
}

wxString ClashQuestion(const wxString& package_folder)
{
    // An empty package folder means installing straight into the upload folder, so the question is
    // about existing files rather than a previous installation.
    if (package_folder.empty()) {
        return Translate("The upload folder is not empty.\n") +
               Translate("Files in the upload folder may be overwritten during installation.\n") + Translate("Continue?");
    }
    return wxString::Format(Translate("The folder '%s' already exists on the server.\n"), package_folder) +
           Translate("Overwrite the previous installation?");
}

FtpTlsMode TlsAfterConnection(FtpTlsMode mode, FtpEncryption encryption)
{
    // FTP_TLS_TRY with FTP_ENCRYPTED becomes FTP_TLS_REQUIRED. Every other pair keeps mode, so an
    // unencrypted try stays a try.
    return encryption == FTP_ENCRYPTED && mode == FTP_TLS_TRY ? FTP_TLS_REQUIRED : mode;
}

}  // namespace servertest
