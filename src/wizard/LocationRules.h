#pragma once
// The rules the location pages apply to what the user typed: port, FTP folder and package folder
// name. Pure functions of their arguments (no windows), so the pages and their tests share them.
#include <wx/string.h>

namespace location {

// The port field: 21 when empty, else the decimal value of its leading digits (0 when it begins
// with no digit; values past the largest port are cut to 0 as well).
int PortFromField(const wxString& field);

// The FTP folder field as stored: every "\" becomes "/" and a non-empty folder ends with "/".
wxString FtpFolderFromField(const wxString& field);

// A folder beginning with "/" or "\", or with ":" as its second character.
bool IsAbsoluteFtpFolder(const wxString& folder);

// A folder that could lead out of the account's folder or confuse the server's command line:
// a ".." part, or a control character anywhere. Checked before any FTP command is sent.
bool LeavesAccountFolder(const wxString& folder);

// The package folder name dialog's rule. typed is the trimmed field. Returns false for an
// invalid name; otherwise stored receives the name without one leading and one trailing
// separator (the empty name is valid).
bool PackageFolderNameFromField(const wxString& typed, wxString* stored);

// The local folder field as stored: a non-empty folder ends with the path separator and every
// "\" and "/" becomes the separator.
wxString LocalFolderFromField(const wxString& field);

}  // namespace location
