#pragma once
// Temporary names and folders. Everything made here in the shared temporary folder is created
// exclusively under a unique name (mkstemps / mkdtemp), so a link planted there by someone else
// is never followed. Safe to call from any thread.
#include <wx/file.h>
#include <wx/string.h>

namespace platform {

// The system's temporary folder ($TMPDIR or /tmp), without a trailing separator.
wxString TempFolder();

// Creates a new empty file "<folder>/<prefix>XXXXXX<suffix>" with O_EXCL and mode 0600, hands
// it to *file open for writing and returns its path in *path. folder empty = TempFolder().
// False when no file could be created.
bool CreateUniqueFile(const wxString& folder, const wxString& prefix, const wxString& suffix, wxFile* file,
                      wxString* path);

// Creates a new private folder "<TempFolder()>/<prefix>XXXXXX" (mode 0700). Empty on failure.
wxString CreateTempFolder(const wxString& prefix);

}  // namespace platform
