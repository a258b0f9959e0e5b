#pragma once
// Writing the catalogs and plug-ins that the package description carries (items 1061 and 1067)
// into the driver folder. Called by localised_files during the package description's Load, on
// the main thread. Names from the package (locale, plug-in folder, file) must be plain names:
// any other is refused, logged and not written, so nothing lands outside the driver folder.
#include <wx/string.h>

#include <vector>

class item_file;
class LogSink;

// Writes each non-empty MO blob of item 1061 to
// folder + "/locale/<locale>/LC_MESSAGES/driver.mo" and appends the locale to locales. The
// catalogs already below folder + "/locale" are removed first (links removed, never followed).
void WriteCatalogs(item_file& items, const wxString& folder, std::vector<wxString>& locales, LogSink* log);

// Writes the files of item 1067 to driver_folder + "/Plugins/<folder>/<file>" and loads those
// that are libraries (platform::IsPluginLibrary). False when the Plugins folder cannot be made.
bool InstallPlugins(item_file& items, const wxString& driver_folder, LogSink* log);
