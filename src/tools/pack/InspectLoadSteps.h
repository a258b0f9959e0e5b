#pragma once
// The catalog and plug-in steps of package_description::Load for inspect: they note what the
// package brings (locales with their catalog sizes, plug-in folders with their files) and write
// nothing to disk and load nothing into the process.
#include <cstdint>
#include <string>
#include <vector>

#include "package/DescriptionLoadSteps.h"

namespace pack {

struct InspectedFile {
    std::string name;
    std::int64_t size = 0;
};

struct InspectedPlugin {
    std::string folder;
    std::vector<InspectedFile> files;
};

class InspectLoadSteps : public DescriptionLoadSteps {
public:
    bool InstallPlugins(item_file& items) override;
    void WriteCatalogs(item_file& items, std::vector<wxString>& locales) override;
    void SetDefaultLocale(const wxString&) override {}

    std::vector<InspectedFile> catalogs;  // name = locale
    std::vector<InspectedPlugin> plugins;
};

}  // namespace pack
