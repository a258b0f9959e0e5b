#pragma once
// Turns a manifest into the items of a package description: strings, flags, numbers,
// documents, helper scripts, catalogs, plug-ins, permission list, configuration files and wizard
// pictures, each under the item number the driver reads it from.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/ItemNode.h"
#include "tools/pack/Manifest.h"

namespace pack {

// What the builder learns from the application archive and its files.
struct ArchiveFacts {
    std::int32_t entry_count = 0;
    std::int32_t byte_count = 0;
    std::vector<std::string> config_digests;  // MD5 hex of each manifest.config_files entry, in order
};

class DescriptionBuilder {
public:
    static std::vector<ItemNode> Build(const Manifest& manifest, const ArchiveFacts& facts);
};

}  // namespace pack
