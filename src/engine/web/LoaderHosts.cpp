/*
 * Derives the forms of a Loader host setting. FromEnvironment reads both hosts and the certificate
 * file, falling back to the built-in defaults. Every other helper starts from LoaderHostBase's
 * scheme-bearing form.
 */
#include "engine/web/LoaderHosts.h"

#include <wx/utils.h>

namespace {

wxString FromEnvironment(const char* name, const char* fallback)
{
    wxString value;
    // A variable that is set but empty counts as unset.
    if (wxGetEnv(name, &value) && !value.empty()) return value;
    return fallback;
}

// "host:port" of the setting: what lies between the scheme (and any user) and the path.
wxString Authority(const wxString& host)
{
    return LoaderHostBase(host).AfterFirst(':').Mid(2).BeforeFirst('/').AfterLast('@');
}

bool IsDomainCharacter(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

LoaderHosts LoaderHosts::FromEnvironment()
{
    LoaderHosts hosts;
    hosts.primary = ::FromEnvironment("TARNWICK_LOADER_HOST_PRIMARY", "https://downloads.quorvex.com");
    hosts.secondary = ::FromEnvironment("TARNWICK_LOADER_HOST_SECONDARY", "https://downloads2.quorvex.com");
    hosts.ca_file = ::FromEnvironment("TARNWICK_LOADER_CA_FILE", "");
    return hosts;
}

wxString LoaderHostBase(const wxString& host)
{
    wxString base = host.Find("://") == wxNOT_FOUND ? "https://" + host : host;
    while (base.EndsWith("/")) base.RemoveLast();
    return base;
}

bool LoaderHostIsPlain(const wxString& host)
{
    return LoaderHostBase(host).Lower().StartsWith("http://");
}

wxString LoaderHostDomain(const wxString& host)
{
    const wxString authority = Authority(host);
    wxString name = authority.BeforeFirst(':');
    wxString port = authority.AfterFirst(':');
    for (wxString::iterator it = name.begin(); it != name.end(); ++it)
        if (!IsDomainCharacter(*it)) *it = '_';
    // A port holding anything but digits is dropped rather than cleaned, so "h.example:80x" yields
    // "h.example".
    if (port.find_first_not_of("0123456789") != wxString::npos) port.clear();
    return port.empty() ? name : name + ":" + port;
}

wxString LoaderHostName(const wxString& host)
{
    return LoaderHostDomain(host).BeforeFirst(':');
}
