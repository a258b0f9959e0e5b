#pragma once
// Translation of the driver's own texts through the toolkit's message catalogs (domain
// "driver"), which the package brings along. The English text is the catalog key.
//
// Translate may be called from any thread once start-up has set up the locale: after that the
// catalogs are only read. SetUpLocale and CurrentLocaleName run on the main thread.
#include <wx/intl.h>
#include <wx/string.h>

#include <memory>

class package_description;

// The translation of text in the current locale, or text itself when no catalog has it.
wxString Translate(const wxString& text);

// Creates the locale for language (the system's default language unless a test names one) with
// the catalog prefix folder + "locale" and the catalog "driver"; folder is the package's files
// folder (localised_files::FilesFolder), where its catalogs were written. When that catalog is
// not found and default_locale names a language the toolkit knows, the locale is made anew for
// default_locale. The application object owns the result for the rest of the run. The toolkit's
// own catalog (its dialogs' and wizard buttons' texts) is loaded for the windows only: finding it
// means a look through every language of the system's locale folder.
enum class ToolkitCatalog { Load, Skip };
std::unique_ptr<wxLocale> SetUpLocale(const wxString& default_locale, const wxString& folder,
                                      int language = wxLANGUAGE_DEFAULT,
                                      ToolkitCatalog toolkit = ToolkitCatalog::Load);

// The same for the package's default locale, at start-up.
std::unique_ptr<wxLocale> SetUpLocale(const package_description& description, const wxString& folder);

// The canonical name (such as de_DE) of the system's language; default_locale (which may be
// empty) when the toolkit does not know the system's language.
wxString CurrentLocaleName(const wxString& default_locale);
