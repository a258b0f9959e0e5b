/*
 * Loader steps that record what a package carries instead of installing it: plug-in folders with
 * their file names and sizes, and catalog locales with their sizes. Both are read from the item
 * layout that the description builder writes.
 */
#include "tools/pack/InspectLoadSteps.h"

#include "package/item_file.h"
#include "tools/pack/DescriptionFields.h"

namespace pack {

namespace {

// Items without a blob count as 0 bytes.
std::int64_t DataSize(const item& it) { return it.blob() ? it.blob()->data_size : 0; }
}  // namespace

bool InspectLoadSteps::InstallPlugins(item_file& items)
{
    for (const item& plugin : items.get_item(kPluginsItem).children()) {
        InspectedPlugin entry;
        entry.folder = plugin.get_item(1).text();
        for (const item& file : plugin.get_item(2).children())
            entry.files.push_back({file.get_item(0).text(), DataSize(file)});
        plugins.push_back(entry);
    }
    return true;
}

// Same rule as the driver: only catalogs with data count, in list order.
void InspectLoadSteps::WriteCatalogs(item_file& items, std::vector<wxString>& locales)
{
    for (const item& catalog : items.get_item(kCatalogsItem).children()) {
        const std::int64_t size = DataSize(catalog.get_item(1));
        // A catalog with no data adds neither a locale nor an entry.
        if (size <= 0) continue;
        const std::string locale = catalog.get_item(2).text();
        locales.push_back(wxString::FromUTF8(locale));
        catalogs.push_back({locale, size});
    }
}

}  // namespace pack
