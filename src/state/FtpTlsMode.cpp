/*
 * Converts TLS modes to and from their names and brings a certificate fingerprint into one
 * canonical form.
 */
#include "state/FtpTlsMode.h"

#include <wx/wxcrt.h>

wxString FtpTlsModeName(FtpTlsMode mode)
{
    switch (mode) {
    case FTP_TLS_REQUIRED: return "required";
    case FTP_TLS_OFF: return "off";
    case FTP_TLS_TRY: break;
    }
    // Reached for FTP_TLS_TRY and for any value outside the enum, so every value gets a name.
    return "try";
}

bool ParseFtpTlsMode(const wxString& name, FtpTlsMode* mode)
{
    for (FtpTlsMode candidate : {FTP_TLS_TRY, FTP_TLS_REQUIRED, FTP_TLS_OFF}) {
        if (name.IsSameAs(FtpTlsModeName(candidate), false)) {
            *mode = candidate;
            return true;
        }
    }
    return false;
}

wxString NormalizeFingerprint(const wxString& text)
{
    wxString digits;
    for (wxUniChar c : text) {
        // Colons are dropped wherever they stand, so "AB:CD", "ABCD" and "A:B:CD" read alike. Any
        // other character that is not hex rejects the text.
        if (c == ':') continue;
        if (!wxIsxdigit(c)) return wxString();
        digits += wxToupper(c);
    }
    // Only exactly 64 hex digits pass. The result is then 95 characters long, so "ab12…" becomes
    // "AB:12:…".
    if (digits.length() != 64) return wxString();
    wxString pairs;
    for (size_t i = 0; i < digits.length(); i += 2) {
        if (i > 0) pairs += ':';
        pairs += digits.Mid(i, 2);
    }
    return pairs;
}
