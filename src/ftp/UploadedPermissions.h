#pragma once
// The permissions the server gives to newly uploaded files and folders (three octal digits, empty
// until the server test has found them out). The permission job leaves items alone whose wanted
// permission is already this default. Set by the engine's server test while no upload runs; read
// by the pool's threads. Thread-safe.
#include <wx/string.h>

void SetUploadedPermissions(const wxString& file_permission, const wxString& folder_permission);
wxString UploadedFilePermission();
wxString UploadedFolderPermission();
