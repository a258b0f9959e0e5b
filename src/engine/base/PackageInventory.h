#pragma once
// The size and SHA-256 of every file the package installs below the package folder, read from
// the application archive in place in one pass. An upgrade compares it with the record's and the
// target's inventories; the record keeps it once the files are in place. Runs on whatever thread
// calls it (a task's worker); it opens its own reader of the section.
#include "package/DetectArchiveKind.h"
#include "package/PackageArchive.h"
#include "package/section_table.h"
#include "state/file_inventory.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

// Incremental SHA-256, its result as lower-case hex.
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    void Update(const void* bytes, std::size_t length);
    std::string Finish();

private:
    void* context_;  // the crypto library's digest context
};

// The inventory of the archive: entry names with the archive's top folder taken off (as the
// unpack maps them), folders left out, a later entry of a name winning. keep_going is asked
// between blocks (a cancel ends the pass). False, with *error set, when the archive cannot be
// read, holds a name that would leave the package folder, or the pass was cancelled.
bool PackageInventory(const section_table& table, ArchiveKind kind, file_inventory& inventory, wxString* error,
                      const std::function<bool()>& keep_going = {});

class package_description;

// The package's configuration files as paths below the package folder ("/"-separated); a path
// that would leave the folder is left out (the configuration task refuses it).
std::set<wxString> ConfigFilesOf(const package_description& description);

// The SHA-256 of a file's contents; "" when it cannot be read.
std::string FileSha256(const wxString& path);
