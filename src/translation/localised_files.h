#pragma once
// The localised-files store: the package's localised documents below its files folder +
// "locale-files/<locale>/", looked up for the user's language, and the steps of the package
// description's Load that write the catalogs (below the files folder + "locale/") and the
// plug-ins (into the driver folder). Packages that share one driver folder each have a files
// folder of their own (PackageFilesFolder), so none finds another's licence, notes or catalogs.
//
// Filled on the main thread at start-up (ExtractLocalisedFiles fills LocaleFolders(), Load calls
// the DescriptionLoadSteps); afterwards only read. The lookups may be called from any thread.
#include "package/DescriptionLoadSteps.h"
#include "package/LocaleFolderList.h"
#include "package/package_description.h"

#include <wx/string.h>

#include <string>
#include <vector>

class LogSink;

class localised_files : public DescriptionLoadSteps {
public:
    // driver_folder: the driver's folder; files_folder: the package's own folder for its
    // localised files and catalogs; each with or without a trailing separator. log receives the
    // refusals of names from the package that would leave those folders; may be null.
    localised_files(const wxString& driver_folder, const wxString& files_folder, LogSink* log);

    // The files folder of the package at package_path (the installation executable):
    // driver folder + "/package-files/" + a digest of the package's absolute path.
    static wxString PackageFilesFolder(const wxString& driver_folder, const wxString& package_path);

    // DescriptionLoadSteps
    bool InstallPlugins(item_file& items) override;
    void WriteCatalogs(item_file& items, std::vector<wxString>& locales) override;
    void SetDefaultLocale(const wxString& locale) override { default_locale_ = locale; }

    const wxString& DefaultLocale() const { return default_locale_; }
    LocaleFolderList& LocaleFolders() { return locale_folders_; }
    // The package's files folder, without a trailing separator: extract the localised files
    // below it, and give it to SetUpLocale for the catalogs.
    const wxString& FilesFolder() const { return files_folder_; }
    // files folder + "/locale-files/"
    const wxString& Base() const { return base_; }

    // The user's locale name (CurrentLocaleName at construction); tests may set another.
    const wxString& CurrentLocale() const { return current_locale_; }
    void SetCurrentLocale(const wxString& locale) { current_locale_ = locale; }

    // The first readable of: base + locale + "/" + name; base + the locale's first two
    // characters + "/" + name; base + each locale folder sharing those two characters + "/" +
    // name. False when none is.
    bool FindLocalisedFile(const wxString& locale, const wxString& name, wxString* path) const;

    // The file for the current locale, else for the default locale; its bytes up to the first
    // NUL of each 8192-byte chunk. False when not found, or found but unreadable.
    bool ReadLocalisedFile(const wxString& name, std::string* bytes) const;

    // A document of the package (licence, readme, intro file): empty when its name is empty,
    // else the localised file of that name when one is found, else its built-in text.
    wxString LocalisedDocument(const package_document& document) const;

    // The installation notes in an outside viewer: a web address ("http://") goes to the
    // browser; otherwise the localised document is written to driver folder + name and opened.
    // False when the name is empty, not a plain file name, or the file cannot be written.
    bool OpenIntroFile(const package_document& intro_file) const;

    // The driver folder, without a trailing separator.
    const wxString& DriverFolder() const { return driver_folder_; }

private:
    bool ReadWhole(const wxString& path, std::string* bytes) const;

    wxString driver_folder_;
    wxString files_folder_;
    wxString base_;
    LogSink* log_ = nullptr;
    wxString default_locale_;
    wxString current_locale_;
    LocaleFolderList locale_folders_;
};
