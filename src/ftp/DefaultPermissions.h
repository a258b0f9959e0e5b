#pragma once
// The process-wide permissions that SITE CHMOD gives uploaded files and folders when the package
// names none: "644" and "755" until the setup script's testmode answer tells what the web
// server itself makes (task 6). Any thread may read them; task 6 changes them while no
// transfer runs.
#include <wx/string.h>

void SetDefaultPermissions(const wxString& file, const wxString& folder);
wxString DefaultFilePermission();
wxString DefaultFolderPermission();
