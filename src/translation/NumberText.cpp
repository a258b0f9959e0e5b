/*
 * Formats decimal numbers for display using the separator of the current locale. DecimalSeparator
 * asks the toolkit's locale info only when the C library's numeric locale is something other than
 * "C" or "POSIX". Otherwise, or when that info is empty, it falls back to UsualDecimalSeparator,
 * which matches the canonical name against two fixed tables. DecimalText rounds the value to a
 * scaled integer and writes the whole and fractional parts itself, so only the separator depends
 * on the locale.
 */
#include "translation/NumberText.h"

#include <wx/intl.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Languages that write a decimal comma (CLDR), and the regions of them that write a point.
const char* const kCommaLanguages[] = {"af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et",
                                        "eu", "fi", "fo", "fr", "gl", "hr", "hu", "hy", "id", "is", "it", "ka",
                                        "kk", "ky", "lt", "lv", "mk", "mn", "nb", "nl", "nn", "no", "pl", "pt",
                                        "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"};
// These are checked before kCommaLanguages, as prefixes of the canonical name, so "de_CH" gives
// "." although "de" is a comma language.
const char* const kPointRegions[] = {"de_CH", "de_LI", "it_CH", "es_MX", "es_US", "es_GT", "es_HN",
                                     "es_NI", "es_PA", "es_PR", "es_SV", "es_DO", "es_PE"};

bool CLibraryFollowsLocale()
{
    // Passing nullptr only queries the current LC_NUMERIC name and leaves it unchanged.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    return numeric != nullptr && std::strcmp(numeric, "C") != 0 && std::strcmp(numeric, "POSIX") != 0;
}

}  // namespace

wxString UsualDecimalSeparator(const wxString& canonical_name)
{
    for (const char* region : kPointRegions) {
        if (canonical_name.StartsWith(region)) return ".";
    }
    // BeforeFirst returns the whole string when it has no '_', so a bare "fr" is compared as it
    // stands. An empty name matches no entry and ends at ".".
    const wxString language = canonical_name.BeforeFirst('_');
    for (const char* comma : kCommaLanguages) {
        if (language == comma) return ",";
    }
    return ".";
}

wxString DecimalSeparator()
{
    const wxLocale* locale = wxGetLocale();
    if (locale == nullptr) return ".";
    // When the C library stayed at "C", the toolkit's answer would be the C spelling, so the
    // language's usual separator is chosen instead.
    if (locale->IsOk() && CLibraryFollowsLocale()) {
        const wxString separator = wxLocale::GetInfo(wxLOCALE_DECIMAL_POINT, wxLOCALE_CAT_NUMBER);
        if (!separator.empty()) return separator;
    }
    return UsualDecimalSeparator(locale->GetCanonicalName());
}

wxString DecimalText(double value, int decimals)
{
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (!std::isfinite(value)) value = 0;
    // llround turns the double power into an exact integer, for example 10 for one place.
    const int64_t scale = static_cast<int64_t>(std::llround(std::pow(10.0, decimals)));
    const bool negative = value < 0;
    // Example: 137.84 with 1 place gives scaled 1378, then whole part 1378 / 10 = 137 and fraction
    // 1378 % 10 = 8, so "137" + separator + "8". Example: -0.04 with 1 place gives scaled 0 and no
    // sign.
    const int64_t scaled = std::llround(std::fabs(value) * static_cast<double>(scale));
    // A value that rounds to zero is written without a sign.
    wxString text = negative && scaled != 0 ? "-" : "";
    text << wxString::Format("%lld", static_cast<long long>(scaled / scale));
    if (decimals > 0)
        text << DecimalSeparator() << wxString::Format("%0*lld", decimals, static_cast<long long>(scaled % scale));
    return text;
}
