#pragma once
// The file-system steps of the local branches (unpack, folders and scripts, removal), with the
// system's error text kept for the messages the tasks show. Nothing is logged through the
// toolkit's log (workers must not raise its message boxes). Safe from any thread.
#include <wx/string.h>

#include <string>

namespace localdisk {

enum class MakeResult { Created, Exists, Failed };

// Creates one folder (its parent must exist).
MakeResult MakeFolder(const wxString& path, wxString* error);

// Creates folder and every missing ancestor, shortest first (a drive prefix such as "C:" is not
// a folder to make). False when one cannot be made: *failed names it and *error says why.
bool MakeFolderPath(const wxString& folder, wxString* failed, wxString* error);

// Writes all of bytes to path in binary mode, replacing it; false (with the error) when the
// file cannot be opened or not every byte was written.
bool WriteWholeFile(const wxString& path, const std::string& bytes, wxString* error);

// Deletes a file / an empty folder; false when it fails (a missing one counts as a failure).
bool DeleteFile(const wxString& path);
bool DeleteFolder(const wxString& path);

// The system's text for the error number.
wxString ErrorText(int error_number);

// Replaces every "\" by "/" and ends the folder with "/".
wxString FolderWithSlash(const wxString& folder);

}  // namespace localdisk
