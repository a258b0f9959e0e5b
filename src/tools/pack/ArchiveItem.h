#pragma once
// One entry the packager puts into an archive section: where it comes from on disk and how it
// is named and marked inside the archive.
#include <cstdint>
#include <string>

namespace pack {

struct ArchiveItem {
    enum class Kind { File, Folder, Symlink };

    std::string name;       // path inside the archive, '/' separated; folders end with '/'
    Kind kind = Kind::File;
    unsigned mode = 0644;   // permission bits including set-id and sticky (07777)
    std::int64_t size = 0;  // bytes of a file; 0 for folders and links
    std::int64_t mtime = 0; // seconds since the epoch
    std::string disk_path;  // the file read for the entry's data
    std::string link_target;
};

}  // namespace pack
