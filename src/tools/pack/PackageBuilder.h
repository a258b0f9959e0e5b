#pragma once
// Builds an installation executable: the stub program, the carried driver (optional), then
// section 1 (the zlib-compressed description), section 2 (the application as gzip tar or zip),
// section 3 (the localised files as gzip tar under "locale-files/") and the 16-byte trailer.
// The file is written under a temporary name and renamed when complete, so a failed build never
// leaves a half-written package behind under the package's name.
#include <functional>
#include <vector>

#include <wx/string.h>

#include "tools/pack/Manifest.h"

namespace pack {

struct BuildOptions {
    wxString manifest;
    std::vector<wxString> search_dirs;
    wxString application_folder;  // overrides the manifest's when not empty
    wxString localised_files;     // overrides the manifest's when not empty
    bool archive_given = false;   // archive overrides the manifest's format
    ArchiveFormat archive = ArchiveFormat::Tar;
    wxString stub;                // the stub program copied to the front
    wxString driver;              // the driver carried in the stub region; empty for none
    wxString output;
};

class PackageBuilder {
public:
    using Warn = std::function<void(const wxString&)>;
    static bool Build(const BuildOptions& options, const Warn& warn, wxString& error);
};

}  // namespace pack
