#pragma once
// Lays out a tree of ItemNode as an item file: the blob data blocks first, then the index
// (reserved byte, item count, items with their children depth first), then the index position.
// Used by the packager for section 1 and by the tests to build item files of any shape.
#include <string>
#include <vector>

#include <wx/string.h>

#include "tools/pack/ItemNode.h"

namespace pack {

class ItemFileWriter {
public:
    // Writes the top-level items into out. False with a reason in error when the tree cannot be
    // represented: more than 32767 children of one item or a file beyond 2 GiB.
    static bool Write(const std::vector<ItemNode>& items, std::string& out, wxString& error);
};

}  // namespace pack
