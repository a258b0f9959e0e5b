#pragma once
// The created-folder list and the created-file list of CInstaller: what the tasks made besides
// the application's own files (package, work, tmp, mode test and Loader folders; scripts and
// Loader files), each with the settings in force so it is removed from the right place.
// Thread-safe: every call takes the list's lock (a task adds while a page may read).
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <mutex>
#include <vector>

// Whether a and b are the same base: the same FTP account and folder (the password aside), or the
// same local folder.
bool SameBase(const install_settings& a, const install_settings& b);

struct created_path {
    install_settings settings;  // base of the path: local folder or FTP account of those settings
    wxString path;              // relative to that base
    bool temporary = false;     // removed by the tidy (work folder contents) when set
    uint64_t serial = 0;        // order of making within its list (set by Add)
    // A folder made on the way to the install folder: removed with the rest only while empty
    // (what others put into it since keeps it), and a failure to remove it is no failure.
    bool only_if_empty = false;
};

class created_paths {
public:
    void Add(const install_settings& settings, const wxString& path, bool temporary, bool only_if_empty = false);
    std::vector<created_path> Entries() const;
    // Drops the first entry equal in path, temporary flag and base (local folder or FTP account).
    void Remove(const created_path& entry);
    bool Contains(const wxString& path) const;
    void Clear();

    // A mark of this moment: EntriesSince(mark) gives what was added after it (still listed).
    uint64_t Mark() const;
    std::vector<created_path> EntriesSince(uint64_t mark) const;

private:
    mutable std::mutex mutex_;
    std::vector<created_path> entries_;
    uint64_t next_serial_ = 1;
};

// Marks of the three created-path lists of the engine (folders, files, files only the setup
// script can delete) at the start of an installation run: what the run made is what came after.
struct created_marks {
    uint64_t folders = 0;
    uint64_t files = 0;
    uint64_t script_files = 0;
};
