#pragma once
// The steps of package_description::Load that belong to translation and plug-ins. Load calls
// them in this order, on the thread that runs Load (start-up's main thread), while the item
// file is still open: InstallPlugins, then WriteCatalogs, then SetDefaultLocale.
// The localised-files store implements them; tests may pass their own.
#include <wx/string.h>

#include <vector>

class item_file;

class DescriptionLoadSteps {
public:
    virtual ~DescriptionLoadSteps() = default;

    // Writes and loads the package's plug-ins (item 1067). False when the plug-in folder cannot
    // be created, which makes Load stop and report false.
    virtual bool InstallPlugins(item_file& items) = 0;

    // Writes the package's catalogs (item 1061) and appends each written locale name to locales.
    virtual void WriteCatalogs(item_file& items, std::vector<wxString>& locales) = 0;

    // Receives the description's default locale (item 1070).
    virtual void SetDefaultLocale(const wxString& locale) = 0;
};
