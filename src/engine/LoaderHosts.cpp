/*
 * Builds the two Loader host addresses from the environment with built-in fallbacks, and derives
 * from a host both a normalised base address and a file-name-safe host name.
 */
#include "engine/LoaderHosts.h"

#include <wx/utils.h>

namespace {

wxString FromEnvironment(const char* name, const char* fallback)
{
    wxString value;
    // A variable that is unset and one that is set but empty both fall back to the default.
    if (wxGetEnv(name, &value) && !value.empty()) return value;
    return fallback;
}

}  // namespace

LoaderHosts LoaderHosts::FromEnvironment()
{
    LoaderHosts hosts;
    hosts.primary = ::FromEnvironment("TARNWICK_LOADER_HOST_PRIMARY", "http://downloads.quorvex.com");
    hosts.secondary = ::FromEnvironment("TARNWICK_LOADER_HOST_SECONDARY", "http://downloads2.quorvex.com");
    return hosts;
}

wxString LoaderHostBase(const wxString& host)
{
    wxString base = host.Find("://") == wxNOT_FOUND ? "http://" + host : host;
    while (base.EndsWith("/")) base.RemoveLast();
    return base;
}

wxString LoaderHostName(const wxString& host)
{
    wxString name = LoaderHostBase(host).AfterFirst(':').Mid(2).BeforeFirst('/');
    name = name.AfterLast('@').BeforeFirst(':');
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-';
        if (!plain) *it = '_';
    }
    return name;
}
