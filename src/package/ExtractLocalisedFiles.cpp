#include "package/ExtractLocalisedFiles.h"

#include "package/tar_archive.h"
#include "platform/ConfinedFolder.h"
#include "platform/LogSink.h"
#include "platform/SafeFile.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>


namespace {

const char kLocaleFilesFolder[] = "locale-files/";

// True when name (with '/' separators) stays below "locale-files/": it starts there, and no
// part of it is "..", so nothing can be written outside the driver's folder.
bool InsideLocaleFiles(const wxString& name)
{
    if (!name.StartsWith(kLocaleFilesFolder)) return false;
    wxStringTokenizer parts(name, "/");
    while (parts.HasMoreTokens()) {
        if (parts.GetNextToken() == "..") return false;
    }
    return true;
}

// The locale of a folder entry "locale-files/<locale>/", or empty for any other name.
wxString LocaleOfFolder(const wxString& name)
{
    if (!name.EndsWith("/") || name.Freq('/') != 2) return wxString();
    return name.Mid(name.Find('/') + 1).BeforeLast('/');
}

// Writes the current entry's data to target; false when the file cannot be created or written.
// Like every file the driver writes into its folder, a link planted at the name is not followed.
bool WriteEntry(archive& tar, const wxString& target)
{
    wxFileName::Mkdir(wxFileName(target).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFile out;
    if (!platform::CreateFileNoFollow(target, &out)) return false;
    entry_reader* reader = tar.EntryReader();
    char buffer[8192];
    for (std::size_t got; reader && (got = reader->Read(buffer, sizeof buffer)) > 0;) {
        if (out.Write(buffer, got) != got) return false;
    }
    return out.Close();
}

}  // namespace

bool ExtractLocalisedFiles(const wxString& path, int32_t offset, int32_t size, const wxString& folder,
                           LocaleFolderList& locales, LogSink* log)
{
    const wxString base = wxFileName::DirName(folder).GetPath(wxPATH_GET_SEPARATOR);
    wxFileName::Mkdir(base, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    platform::TreeFailure failure;
    if (!platform::ConfinedFolder(base).RemoveTree(kLocaleFilesFolder, &failure)) {
        if (log) log->Write("Unable to remove old localised files: " + base + kLocaleFilesFolder + "\n");
        return false;
    }
    tar_archive tar;
    if (!tar.OpenSection(path, offset, size)) return false;
    wxFileName::Mkdir(base + kLocaleFilesFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    archive_entry entry;
    while (tar.NextEntry(entry)) {
        wxString name = wxString::FromUTF8(entry.name);
        if (name.empty()) name = wxString::From8BitData(entry.name);
        name.Replace("\\", "/");
        if (!InsideLocaleFiles(name)) {
            if (log) log->Write("Refused localised file outside locale-files: " + name + "\n");
            tar.SkipEntry(entry);
            continue;
        }
        if (name.EndsWith("/")) {
            const wxString locale = LocaleOfFolder(name);
            if (!locale.empty()) locales.Append(locale);
            tar.SkipEntry(entry);
            continue;
        }
        if (!WriteEntry(tar, base + name)) {
            if (log) log->Write("Unable to write localised file: " + base + name + "\n");
            return false;  // the section is closed with tar
        }
    }
    return true;
}
