#include "translation/Translate.h"

#include "package/package_description.h"

#include <wx/log.h>
#include <wx/translation.h>
#include <wx/utils.h>

wxString Translate(const wxString& text) { return wxGetTranslation(text); }

namespace {

wxString CatalogPrefix(const wxString& driver_folder)
{
    wxString prefix(driver_folder);
    if (!prefix.empty() && !prefix.EndsWith("/")) prefix += "/";
    return prefix + "locale";
}

}  // namespace

std::unique_ptr<wxLocale> SetUpLocale(const wxString& default_locale, const wxString& driver_folder,
                                      int language, ToolkitCatalog toolkit)
{
    wxLogNull quiet;  // a system locale the C library lacks is not worth a message box
    const bool load_toolkit = toolkit == ToolkitCatalog::Load;
    auto locale = std::make_unique<wxLocale>(language, load_toolkit ? wxLOCALE_LOAD_DEFAULT : wxLOCALE_DONT_LOAD_DEFAULT);
    wxLocale::AddCatalogLookupPathPrefix(CatalogPrefix(driver_folder));
    if (locale->AddCatalog("driver")) return locale;

    if (default_locale.empty()) return locale;
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(default_locale);
    if (!info) return locale;
    // The old locale goes first: the toolkit keeps one current locale, and the new one must not
    // be restored to the old one's state when the old one is destroyed later.
    locale.reset();
    locale = std::make_unique<wxLocale>();
    locale->Init(default_locale, default_locale, info->GetLocaleName(), load_toolkit);
    locale->AddCatalog("driver");
    return locale;
}

std::unique_ptr<wxLocale> SetUpLocale(const package_description& description, const wxString& driver_folder)
{
    return SetUpLocale(description.default_locale(), driver_folder);
}

wxString CurrentLocaleName(const wxString& default_locale)
{
    const int language = wxLocale::GetSystemLanguage();
    if (language != wxLANGUAGE_UNKNOWN && language != wxLANGUAGE_DEFAULT)
        return wxLocale::GetLanguageCanonicalName(language);
    // The C library may lack the user's locale (a minimal system): the language is then read
    // from the environment the way the catalogs are chosen, so documents and texts agree.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        wxString value;
        if (!wxGetEnv(variable, &value) || value.empty()) continue;
        value = value.BeforeFirst('.').BeforeFirst('@');
        const wxLanguageInfo* info = wxLocale::FindLanguageInfo(value);
        return info && value != "C" && value != "POSIX" ? info->CanonicalName : default_locale;
    }
    return default_locale;
}
