#pragma once
// Writing below a folder that others may have prepared (the local installation target): nothing
// written here lands outside it, whatever links stand in the tree.
//
// Every folder below the root is entered from an open handle of its parent with
// O_NOFOLLOW|O_DIRECTORY, one component at a time, so a symbolic link at any level is met and
// refused, also one swapped in after an earlier look; the refusal names the link. A file is
// never opened where it stands: whatever is at its name (an old file, a symbolic or hard link, a
// dangling link) is unlinked and the file is created anew with O_EXCL|O_NOFOLLOW, so no write
// reaches another inode. The root itself is the user's choice and is taken as given.
//
// Holds only the root: safe from any thread.
//
//   platform::ConfinedFolder target("/srv/www/");
//   platform::TreeFailure failure;
//   if (!target.WriteFile("app/lib/a.php", bytes, &failure)) ... failure.link / error_number ...
#include <wx/file.h>
#include <wx/string.h>

#include <string>

namespace platform {

// Why a step failed: the system's error number, and the full path of the symbolic link that
// stood where a folder had to be (empty when something else was the reason).
struct TreeFailure {
    int error_number = 0;
    wxString link;
};

class ConfinedFolder {
public:
    enum class Made { Created, Exists, Failed };

    // root: an existing folder; "/" at its end or not.
    explicit ConfinedFolder(const wxString& root);
    // The root with "/" at its end.
    const wxString& Root() const { return root_; }

    // Creates the folder relative (its parent must exist; a "/" at its end is allowed).
    // Exists for a folder, or a file, already there; a symbolic link there fails.
    Made MakeFolder(const wxString& relative, TreeFailure* failure) const;
    // Replaces whatever is at relative by a new empty file open for writing (mode 0666 less the
    // umask, as an ordinary create).
    bool CreateFile(const wxString& relative, wxFile* file, TreeFailure* failure) const;
    // True when relative is a folder reached without any link on the way (its own name included);
    // false with ENOENT when it is missing, ELOOP and the link when a link stands on the way.
    bool IsFolder(const wxString& relative, TreeFailure* failure) const;
    // CreateFile, then all of bytes written and the file closed.
    bool WriteFile(const wxString& relative, const std::string& bytes, TreeFailure* failure) const;
    // Removes relative and everything below it; nothing there is true too. A link anywhere in
    // the tree, relative's own name included, is removed as a link: what it points to stays.
    bool RemoveTree(const wxString& relative, TreeFailure* failure) const;

private:
    wxString root_;
};

}  // namespace platform
