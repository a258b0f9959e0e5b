#pragma once
// What the FTP account details must be before anything reaches a server: the user name, the
// server address, the port and the install folder, with the message that tells the user what to
// type instead. The wizard's FTP account page and tarnwick-install apply the same checks, so
// both refuse the same entries with the same words. Pure functions; any thread.
#include "engine/base/EngineCodes.h"

#include <wx/string.h>

namespace ftpaccount {

// The port as typed: empty means 21; otherwise digits only, from 1 to 65535. False for anything
// else (letters, a sign, 0, a number past the largest port); *port is then left alone.
bool PortFromText(const wxString& text, int* port);

// The install folder as stored: every "\" becomes "/" and a non-empty folder ends with "/".
wxString FolderFromText(const wxString& text);

// A folder beginning with "/" or "\", or with ":" as its second character.
bool IsAbsoluteFolder(const wxString& folder);

// A folder that could lead out of the account's folder or confuse the server's command line:
// a ".." part, or a control character anywhere.
bool LeavesAccountFolder(const wxString& folder);

// The field a problem is about, so that a front end can put the user there.
enum class Field { None, Host, Port, User, Password, Folder };

struct Problem {
    Field field = Field::None;
    wxString message;  // translated; empty when the details pass
    explicit operator bool() const { return field != Field::None; }
};

// The checks in the order the user is told: user name, server address, port, folder. folder is
// the field's text before FolderFromText (either separator). The message of the first failure,
// or no problem.
Problem Check(const wxString& host, const wxString& port_text, const wxString& user, const wxString& folder);

// A libcurl result that means the server refused the login (the user name or the password).
bool IsLoginRefusal(int curl_result);

// The field to mend after the server test failed in this part with this libcurl result: for a
// failure before the folders, the server address for an unknown or silent host, the port for a
// refused connection, the user name or password for a refused login; the server address for the
// certificate, TLS and host key failures; else (a failure inside the folder, the clash) the folder.
Field FieldOfFailure(ServerTestFailure kind, int curl_result);

}  // namespace ftpaccount
