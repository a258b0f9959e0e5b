// Item file reader: the index parser on the raw bytes, then a whole package description load
// (every lookup and blob read of the description) on the same bytes as a file.
#include "package/item_file.h"
#include "package/package_description.h"

#include "FuzzFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<item> items;
    item_file::ParseIndex(data, size, items);

    static const std::string path = FuzzFilePath("items");
    if (!WriteFuzzFile(path, data, size)) return 0;
    package_description description;
    description.Load(wxString(path), nullptr);
    description.HelpUrl(7, HelpUrlContext{true, "host", "dir", "de"});

    // Every blob reference found anywhere in the index, read while the file is open.
    item_file file;
    if (file.Open(wxString(path))) {
        std::vector<const item*> stack;
        for (const item& top : file.items()) stack.push_back(&top);
        for (size_t visited = 0; !stack.empty() && visited < 100000; ++visited) {
            const item* it = stack.back();
            stack.pop_back();
            if (const blob_reference* blob = it->blob()) file.ReadBlob(*blob);
            for (const item& child : it->children()) stack.push_back(&child);
        }
    }
    return 0;
}
