/*
 * Masks secrets in text bound for a front end by plain substring replacement of each password and
 * of its URL-escaped spelling.
 */
#include "engine/base/SecretFilter.h"

#include "platform/UrlEscaping.h"
#include "state/install_settings.h"

namespace secretfilter {

wxString HidePassword(const wxString& text, const wxString& password)
{
    if (password.length() < kShortestHidden) return text;
    wxString hidden = text;
    hidden.Replace(password, "****");
    const wxString escaped = EscapeURLPart(password);
    // The escaped spelling is replaced only when it differs, after the plain one has been masked.
    if (escaped != password) hidden.Replace(escaped, "****");
    return hidden;
}

wxString Shown(const wxString& text, const install_settings& settings)
{
    return HidePassword(HidePassword(HidePassword(text, settings.ftp_password), settings.http_password),
                        settings.ssh_passphrase);
}

}  // namespace secretfilter
