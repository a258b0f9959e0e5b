/*
 * Checks typed FTP account details field by field and maps server test failures to the field the
 * user should correct. Check runs the user, host, port and folder checks in that order and returns
 * the first failure's field with a translated message, relying on PortFromText, IsAbsoluteFolder
 * and LeavesAccountFolder. FieldOfFailure and IsLoginRefusal interpret libcurl results.
 */
#include "engine/remote/FtpAccountRules.h"

#include "platform/TextBytes.h"
#include "translation/Translate.h"

#include <wx/tokenzr.h>

#include <curl/curl.h>

namespace ftpaccount {

namespace {

// The folder a user who typed an absolute path most likely meant: the same path below the
// account's home folder ("/public_html" -> "public_html").
wxString RelativeSuggestion(const wxString& folder)
{
    wxString relative = folder;
    // A drive prefix is dropped before the separators: "C:\site\" becomes "\site\", then "site".
    if (relative.length() >= 2 && relative[1] == ':') relative.erase(0, 2);
    while (relative.StartsWith("/") || relative.StartsWith("\\")) relative.erase(0, 1);
    while (relative.EndsWith("/") || relative.EndsWith("\\")) relative.RemoveLast();
    // A folder of only separators, such as "/", leaves nothing and falls back to public_html.
    return relative.empty() ? wxString("public_html") : relative;
}

Problem Refused(Field field, const wxString& message) { return Problem{field, message}; }

// The login refusals of older libcurl versions, which told the user name from the password.
constexpr int kOldWrongPassword = 10;
constexpr int kOldUnknownUser = 12;

}  // namespace

bool PortFromText(const wxString& text, int* port)
{
    if (text.empty()) {
        *port = 21;
        return true;
    }
    // More than five characters is refused before the loop, which also keeps value far from
    // overflowing.
    if (text.length() > 5) return false;
    long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9') return false;
        // "8080" builds 8, 80, 808, 8080; a sign or a space is not a digit and fails.
        value = value * 10 + (c.GetValue() - '0');
    }
    // "0" and "65536" pass the digit loop but are refused here.
    if (value < 1 || value > 65535) return false;
    *port = static_cast<int>(value);
    return true;
}

wxString FolderFromText(const wxString& text)
{
    wxString folder = text;
    folder.Replace("\\", "/");
    // An empty folder stays empty rather than becoming "/", which IsAbsoluteFolder would refuse.
    if (!folder.empty() && !folder.EndsWith("/")) folder += "/";
    return folder;
}

bool IsAbsoluteFolder(const wxString& folder)
{
    if (folder.StartsWith("/") || folder.StartsWith("\\")) return true;
    // Drive paths such as "C:" count as absolute; so does "a:b", as only the second character is
    // looked at.
    return folder.length() >= 2 && folder[1] == ':';
}

bool LeavesAccountFolder(const wxString& folder)
{
    if (platform::HasControlCharacter(folder)) return true;
    // Empty tokens are returned too, so "a//b" is walked part by part; only a part that is exactly
    // "..", not "..a", counts.
    wxStringTokenizer parts(folder, "/\\", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        if (parts.GetNextToken() == "..") return true;
    }
    return false;
}

Problem Check(const wxString& host, const wxString& port_text, const wxString& user, const wxString& folder)
{
    // The user name is checked first; the password is not checked here.
    if (user.empty()) return Refused(Field::User, Translate("Please enter a username and password,\nthen try again."));
    if (host.empty())
        return Refused(Field::Host, Translate("Please enter the address of an FTP server,\nthen try again."));
    int port = 0;
    if (!PortFromText(port_text, &port)) {
        return Refused(Field::Port, wxString::Format(Translate("'%s' is not a port number."), port_text) + "\n\n" +
                                        Translate("Please enter the FTP server's port as a number from 1 to 65535.\n"
                                                  "Most FTP servers use port 21."));
    }
    if (IsAbsoluteFolder(folder)) {
        return Refused(Field::Folder,
                       Translate("You have entered an absolute path for the install folder,\nbut an absolute path "
                                 "can not be used.") +
                           "\n\n" +
                           wxString::Format(Translate("Please enter the install folder relative to the FTP account's "
                                                      "home folder,\nwithout a leading '/': for example '%s'."),
                                            RelativeSuggestion(folder)));
    }
    if (LeavesAccountFolder(folder)) {
        return Refused(Field::Folder,
                       Translate("The install folder may not contain '..' or control characters,\nbecause it must "
                                 "stay inside the ftp account's home folder.") +
                           "\n\n" +
                           Translate("Please enter the path of the install folder relative to\nthe ftp account's "
                                     "home folder, then click Next to continue."));
    }
    return Problem();
}

bool IsLoginRefusal(int curl_result)
{
    return curl_result == kOldUnknownUser || curl_result == kOldWrongPassword || curl_result == CURLE_LOGIN_DENIED;
}

Field FieldOfFailure(ServerTestFailure kind, int curl_result)
{
    // The test part decides first: certificate, TLS and host key failures point to the host,
    // unlisted parts to the folder, and only the connection, login and worded parts fall through
    // to the libcurl result.
    switch (kind) {
    case TEST_FAILURE_CONNECTION:
    case TEST_FAILURE_LOGIN:
    case TEST_FAILURE_WORDED:
        break;
    case TEST_FAILURE_CERTIFICATE_UNKNOWN:
    case TEST_FAILURE_CERTIFICATE_CHANGED:
    case TEST_FAILURE_TLS_MISSING:
    case TEST_FAILURE_HOST_KEY_UNKNOWN:
    case TEST_FAILURE_HOST_KEY_CHANGED:
        return Field::Host;
    default:
        return Field::Folder;
    }
    switch (curl_result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
        return Field::Host;
    case CURLE_COULDNT_CONNECT:
        return Field::Port;
    case kOldUnknownUser:
        return Field::User;
    case kOldWrongPassword:
    case CURLE_LOGIN_DENIED:
        return Field::Password;
    case CURLE_REMOTE_ACCESS_DENIED:
        return Field::Folder;
    default:
        // Any other libcurl result is put on the server address.
        return Field::Host;
    }
}

}  // namespace ftpaccount
