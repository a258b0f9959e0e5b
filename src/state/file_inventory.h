#pragma once
// What an upgrade or a repair compares: lists of files below the package folder, each with its
// size and, where known, the SHA-256 of its contents. Three lists meet in the upgrade plan: the
// files the installation made as the record keeps them, the files the package brings, and the
// files as they are on the target now (learned from the server, or read from the local folder).
#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>

struct inventory_entry {
    std::uint64_t size = 0;
    // Lower-case hex SHA-256; "" when only the size is known (an FTP listing).
    std::string sha256;
};

// Path below the package folder, "/"-separated, no leading "/" (folders are not listed) -> entry.
using file_inventory = std::map<wxString, inventory_entry>;
