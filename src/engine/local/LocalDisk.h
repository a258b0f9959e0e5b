#pragma once
// The file-system steps of the local branches (unpack, folders and scripts, removal), with the
// system's error text kept for the messages the tasks show. Nothing is logged through the
// toolkit's log (workers must not raise its message boxes). Safe from any thread.
#include <wx/string.h>

#include <string>

namespace platform {
struct TreeFailure;
class ConfinedFolder;
}

namespace localdisk {

enum class MakeResult { Created, Exists, Failed };

// Creates one folder (its parent must exist).
MakeResult MakeFolder(const wxString& path, wxString* error);

// Creates folder and every missing ancestor, shortest first (a drive prefix such as "C:" is not
// a folder to make). False when one cannot be made: *failed names it and *error says why.
bool MakeFolderPath(const wxString& folder, wxString* failed, wxString* error);

// Deletes a file / an empty folder; false when it fails (a missing one counts as a failure).
bool DeleteFile(const wxString& path);
bool DeleteFolder(const wxString& path);

// The system's text for the error number.
wxString ErrorText(int error_number);

// What a failed step below the local target shows: the symbolic link that was in the way, named,
// or the system's text. (Writes below the target go through platform::ConfinedFolder.)
wxString FailureText(const platform::TreeFailure& failure);

// Replaces every "\" by "/" and ends the folder with "/".
wxString FolderWithSlash(const wxString& folder);

// Makes the folders on the way to the file relative below target, each checked for links (a
// folder already there is taken as it is).
bool MakeFoldersTo(const platform::ConfinedFolder& target, const wxString& relative, platform::TreeFailure* failure);

}  // namespace localdisk
