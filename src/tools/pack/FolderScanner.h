#pragma once
// Walks a folder of the package author (the application folder or the localised files) and
// lists what goes into an archive section: folders before their contents, names sorted so that
// two builds of the same folder give the same archive.
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "tools/pack/ArchiveItem.h"

namespace pack {

class FolderScanner {
public:
    // Lists everything below root. Names are relative to root and start with prefix (for example
    // "locale-files/"). Sockets, devices and pipes are refused, as are files of 2 GiB or more,
    // which the section format cannot describe.
    static bool Scan(const std::string& root, const std::string& prefix, std::vector<ArchiveItem>& items,
                     wxString& error);

    // Replaces the modes of the named entries (archive names; a folder may be named with or
    // without its trailing '/'). False when a name matches no entry.
    static bool ApplyModes(const std::map<std::string, unsigned>& modes, std::vector<ArchiveItem>& items,
                           wxString& error);
};

}  // namespace pack
