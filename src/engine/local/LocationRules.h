#pragma once
// The rules for what the user typed as the install location: the package folder name and the
// local folder (the FTP account's rules are in engine/remote/FtpAccountRules.h). Pure functions of their
// arguments, so the location pages, tarnwick-install and their tests share them.
#include <wx/string.h>

namespace location {

// The package folder name dialog's rule. typed is the trimmed field. Returns false for an
// invalid name; otherwise stored receives the name without one leading and one trailing
// separator (the empty name is valid).
bool PackageFolderNameFromField(const wxString& typed, wxString* stored);

// The local folder field as stored: a non-empty folder ends with the path separator and every
// "\" and "/" becomes the separator.
wxString LocalFolderFromField(const wxString& field);

}  // namespace location
