/*
 * Implements the localised-files store: the path of a package's own files folder, the catalog and
 * plug-in load steps handed on to the PackageFiles functions, and the lookup of localised
 * documents. A lookup runs ReadLocalisedFile, then FindLocalisedFile, then ReadWhole. The current
 * locale is tried before the default locale. For each locale it tries the exact locale folder,
 * then the two-letter language folder, then every listed locale folder of that language.
 * LocalisedDocument and OpenIntroFile fall back to a document's built-in text when no file is
 * found.
 */
#include "translation/localised_files.h"

#include "platform/LogSink.h"
#include "platform/DesktopOpener.h"
#include "platform/PathChecks.h"
#include "platform/SafeFile.h"
#include "platform/TextBytes.h"
#include "state/RecordKey.h"
#include "translation/PackageFiles.h"
#include "translation/Translate.h"

#include <wx/filename.h>

#include <cstdio>
#include <cstring>

namespace {

// Stopping at length 1 keeps a lone "/" intact; "a//" becomes "a".
wxString WithoutTrailingSeparator(wxString folder)
{
    while (folder.length() > 1 && (folder.EndsWith("/") || folder.EndsWith("\\"))) folder.RemoveLast();
    return folder;
}

bool Readable(const wxString& path)
{
    // The file is opened and closed only to learn whether this candidate can be read.
    std::FILE* file = std::fopen(path.utf8_str().data(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

bool IsWebAddress(const wxString& name) { return name.Contains("http://") || name.StartsWith("https://"); }

}  // namespace

wxString localised_files::PackageFilesFolder(const wxString& driver_folder, const wxString& package_path)
{
    wxFileName package(package_path);
    package.MakeAbsolute();
    // The path is made absolute first, so a relative and an absolute path to the same package from
    // the same working folder give one digest and one folder.
    return WithoutTrailingSeparator(driver_folder) + "/package-files/" +
           RecordDigest(platform::BytesFromText(package.GetFullPath()));
}

// CurrentLocaleName gets an empty default here. current_locale_ is therefore empty when the
// system's language is unknown, and ReadLocalisedFile then goes straight to the default locale.
localised_files::localised_files(const wxString& driver_folder, const wxString& files_folder, LogSink* log)
    : driver_folder_(WithoutTrailingSeparator(driver_folder)),
      files_folder_(WithoutTrailingSeparator(files_folder)),
      base_(files_folder_ + "/locale-files/"),
      log_(log),
      current_locale_(CurrentLocaleName(wxString()))
{
}

bool localised_files::InstallPlugins(item_file& items) { return ::InstallPlugins(items, driver_folder_, log_); }

void localised_files::WriteCatalogs(item_file& items, std::vector<wxString>& locales)
{
    // Creates the files folder with any missing parents, so that WriteCatalogs can place "locale/"
    // below it.
    wxFileName::Mkdir(files_folder_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ::WriteCatalogs(items, files_folder_, locales, log_);
}

bool localised_files::FindLocalisedFile(const wxString& locale, const wxString& name, wxString* path) const
{
    // Example: locale "de_AT" and name "licence.txt" try base + "de_AT/licence.txt", then base +
    // "de/licence.txt", then each listed folder starting with "de", such as "de_DE".
    std::vector<wxString> candidates = {base_ + locale + "/" + name, base_ + locale.Left(2) + "/" + name};
    for (const wxString& folder : locale_folders_.Names())
        if (folder.Left(2) == locale.Left(2)) candidates.push_back(base_ + folder + "/" + name);
    for (const wxString& candidate : candidates) {
        if (Readable(candidate)) {
            *path = candidate;
            return true;
        }
    }
    return false;
}

bool localised_files::ReadWhole(const wxString& path, std::string* bytes) const
{
    std::FILE* file = std::fopen(path.utf8_str().data(), "rb");
    if (!file) return false;
    // The documents are text: each chunk counts up to its first NUL byte.
    char chunk[8192];
    size_t n;
    bytes->clear();
    // Bytes after a NUL are dropped only within that chunk. Reading goes on, so text in later
    // 8192-byte chunks is still kept.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        const void* nul = std::memchr(chunk, 0, n);
        bytes->append(chunk, nul ? static_cast<const char*>(nul) - chunk : n);
    }
    // A read error gives false even though bytes may already hold part of the file.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool localised_files::ReadLocalisedFile(const wxString& name, std::string* bytes) const
{
    wxString path;
    // ReadWhole's result is returned as it is: a file found for the current locale but unreadable
    // does not fall back to the default locale.
    if (!current_locale_.empty() && FindLocalisedFile(current_locale_, name, &path)) return ReadWhole(path, bytes);
    if (!default_locale_.empty() && FindLocalisedFile(default_locale_, name, &path)) return ReadWhole(path, bytes);
    return false;
}

wxString localised_files::LocalisedDocument(const package_document& document) const
{
    // An unnamed document gives empty text even when document.text holds some.
    if (document.name.empty()) return wxString();
    std::string localised;
    if (ReadLocalisedFile(document.name, &localised)) return platform::TextFromBytes(localised);
    return document.text;
}

bool localised_files::OpenIntroFile(const package_document& intro_file) const
{
    const wxString& name = intro_file.name;
    if (name.empty()) return false;
    // Web addresses skip the plain-name check and go straight to the desktop opener.
    if (IsWebAddress(name)) return platform::OpenWithDesktop(name);
    if (!platform::IsPlainName(name)) {
        if (log_) log_->Write("Refused intro file name from the package: \"" + name + "\"\n");
        return false;
    }
    const std::string text = platform::BytesFromText(LocalisedDocument(intro_file));
    const wxString path = driver_folder_ + "/" + name;
    wxFile file;
    if (!platform::CreateFileNoFollow(path, &file)) return false;
    // A short write returns false before anything is opened.
    if (file.Write(text.data(), text.size()) != text.size()) return false;
    file.Close();
    return platform::OpenWithDesktop(path);
}
