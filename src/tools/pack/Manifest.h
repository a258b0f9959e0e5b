#pragma once
// The package author's manifest (JSON, documented in docs/manifest.md): every field of the
// package description plus where the application, the localised files and the archive format
// come from. Load reads the files it names, so the builder works on values only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

namespace pack {

// A document (name and built-in text) or a helper script (file name and content).
struct NamedText {
    wxString name;
    std::string content;
};

struct CatalogSpec {
    wxString locale;
    std::string mo;  // the compiled GNU gettext catalog
};

struct PluginSpec {
    wxString folder;
    std::vector<NamedText> files;
};

struct PathMode {
    wxString path;
    wxString mode;  // octal digits such as "755"; empty for none
};

struct WizardImageSpec {
    bool use = true;
    std::string png;
};

enum class ArchiveFormat { Tar, Zip };

class Manifest {
public:
    // Reads the manifest at path. Files it names are looked up relative to the manifest's folder
    // first, then in each of search_dirs. False with a message naming the key on any fault.
    bool Load(const wxString& path, const std::vector<wxString>& search_dirs, wxString& error);

    std::map<std::string, wxString> strings;  // keys of kStringFields
    std::map<std::string, bool> flags;        // keys of kFlagFields
    std::int32_t package_id = 0;
    std::map<std::string, NamedText> documents;  // keys of kDocumentFields
    std::map<std::string, NamedText> scripts;    // keys of kScriptFields
    std::vector<CatalogSpec> catalogs;
    std::vector<PluginSpec> plugins;
    std::vector<PathMode> permission_list;
    std::vector<PathMode> config_files;
    std::map<int, WizardImageSpec> wizard_images;
    std::map<std::string, unsigned> archive_modes;  // archive name -> mode bits
    wxString application_folder;  // absolute, or empty when the manifest names none
    wxString localised_files;     // absolute, or empty
    ArchiveFormat archive = ArchiveFormat::Tar;
    bool compress_blobs = true;
};

}  // namespace pack
