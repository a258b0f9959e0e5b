#pragma once
// Helpers shared by the archive tests: real tar and zip files made by the system's tools from a
// folder tree, and a walk that collects what a reader yields.
#include "package/archive.h"

#include <map>
#include <string>
#include <vector>

namespace archivetest {

struct WalkedEntry {
    std::string name;
    std::string mode;    // type and permissions
    std::string digits;  // permission digits
    int32_t size = 0;
    std::string data;    // empty when the walk skipped
};

// One pass over an open archive, reading every entry's data (read = true) or skipping it.
std::vector<WalkedEntry> Walk(archive& a, bool read, std::size_t chunk = 1000);

// Writes files (name -> content; a name ending in '/' is a folder) below folder.
void MakeTree(const std::string& folder, const std::map<std::string, std::string>& files);

}  // namespace archivetest
