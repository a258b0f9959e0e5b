/*
 * Copies the message catalogs and plug-in files carried in a package's item tree onto disk.
 * WriteCatalogs clears the old locale tree under the given folder, writes each non-empty catalog
 * blob into its locale's LC_MESSAGES folder, and appends the locales it accepted. InstallPlugins
 * makes a Plugins folder and hands each plug-in entry to InstallPlugin, which writes that
 * plug-in's files and loads those that are libraries. Every name taken from the package passes
 * AcceptName first, and every file is created through CreateFileNoFollow and filled by WriteWhole.
 */
#include "translation/PackageFiles.h"

#include "platform/ConfinedFolder.h"
#include "platform/LogSink.h"
#include "package/item_file.h"
#include "platform/PathChecks.h"
#include "platform/PluginLibrary.h"
#include "platform/SafeFile.h"
#include "platform/TextBytes.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

const int kCatalogsItem = 1061;
const int kPluginsItem = 1067;

void Log(LogSink* log, const wxString& message)
{
    if (log) log->Write(message);
}

// A folder that exists afterwards, whether made now or before.
bool MakeFolder(const wxString& path) { return wxMkdir(path, 0755) || wxDirExists(path); }

// A name from the package that becomes one path component; anything else is refused and logged.
bool AcceptName(const wxString& name, const char* what, LogSink* log)
{
    if (platform::IsPlainName(name)) return true;
    Log(log, wxString::Format("Refused %s name from the package: \"%s\"\n", what, name));
    return false;
}

bool WriteWhole(const wxString& path, const std::string& bytes)
{
    wxFile file;
    // An empty blob skips the loop, leaving an empty file and returning true.
    if (!platform::CreateFileNoFollow(path, &file)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // Write may take fewer bytes than asked, hence the loop. A Write of 0 is treated as
        // failure, so a partly written file gives false.
        const size_t n = file.Write(bytes.data() + done, bytes.size() - done);
        if (n == 0) return false;
        done += n;
    }
    return true;
}

// Writes the files of one plug-in into its folder; a file that cannot be written ends the
// plug-in, as a half-written plug-in must not be loaded.
void InstallPlugin(item_file& items, const item& plugin, const wxString& plugins_folder, LogSink* log)
{
    // Child 1 of a plug-in entry is its folder name and child 2 its file list. Each file's child 0
    // is its name, and its contents come from items.Blob.
    const wxString folder_name = platform::TextFromBytes(plugin.get_item(1).text());
    if (!AcceptName(folder_name, "plug-in folder", log)) return;
    const wxString folder = plugins_folder + "/" + folder_name;
    if (!MakeFolder(folder)) return;
    const item& files = plugin.get_item(2);
    for (int j = 0; j < files.child_count(); ++j) {
        const item& file = files.get_item(j);
        const wxString name = platform::TextFromBytes(file.get_item(0).text());
        // A refused name ends the whole plug-in rather than skipping one file, so the plug-in's
        // later files are not written.
        if (!AcceptName(name, "plug-in file", log)) return;
        const wxString path = folder + "/" + name;
        // A missing blob is written as an empty file.
        if (!WriteWhole(path, items.Blob(file).value_or(std::string()))) return;
        if (platform::IsPluginLibrary(path) && !platform::LoadPluginLibrary(path))
            Log(log, "Unable to load plug-in " + path + "\n");
    }
}

}  // namespace

void WriteCatalogs(item_file& items, const wxString& folder, std::vector<wxString>& locales, LogSink* log)
{
    // wxLogNull silences toolkit log messages for this scope. Problems reach the LogSink only
    // where Log is called.
    wxLogNull quiet;
    const wxString root = folder + "/locale/";
    // Catalogs an earlier package left would answer for locales this one does not bring.
    if (!platform::ConfinedFolder(folder).RemoveTree("locale", nullptr))
        Log(log, "Unable to remove old catalogs: " + root + "\n");
    MakeFolder(root);
    const item& catalogs = items.get_item(kCatalogsItem);
    for (int i = 0; i < catalogs.child_count(); ++i) {
        const item& catalog = catalogs.get_item(i);
        const std::optional<std::string> mo = items.Blob(catalog.get_item(1));
        // A missing or empty catalog blob is skipped without being logged or listed.
        if (!mo || mo->empty()) continue;
        const wxString locale = platform::TextFromBytes(catalog.get_item(2).text());
        if (!AcceptName(locale, "catalog locale", log)) continue;
        // The locale is appended before its folders and file are written, whatever those writes
        // then return.
        locales.push_back(locale);
        MakeFolder(root + locale);
        MakeFolder(root + locale + "/LC_MESSAGES");
        WriteWhole(root + locale + "/LC_MESSAGES/driver.mo", *mo);
    }
}

bool InstallPlugins(item_file& items, const wxString& driver_folder, LogSink* log)
{
    wxLogNull quiet;
    const wxString plugins_folder = driver_folder + "/Plugins";
    // Only a Plugins folder that cannot be made gives false. Failures inside single plug-ins do
    // not reach the caller.
    if (!MakeFolder(plugins_folder)) return false;
    const item& plugins = items.get_item(kPluginsItem);
    for (int i = 0; i < plugins.child_count(); ++i) InstallPlugin(items, plugins.get_item(i), plugins_folder, log);
    return true;
}
