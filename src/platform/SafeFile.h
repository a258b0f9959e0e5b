#pragma once
// Creating files in folders that others may be able to write to (the driver folder can live in a
// temporary folder): a link planted at the name is never followed.
#include <wx/file.h>
#include <wx/string.h>

namespace platform {

// Opens path for writing, creating it or emptying the regular file there (mode 0600 for a new
// file); fails on a symbolic link instead of writing through it.
bool CreateFileNoFollow(const wxString& path, wxFile* file);

}  // namespace platform
