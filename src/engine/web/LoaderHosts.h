#pragma once
// The vendor's two Loader download hosts. A setting is a host name ("downloads.quorvex.com",
// reached over https) or a URL that names its scheme; plain http is used only when the setting
// says "http://". The defaults are the vendor's; TARNWICK_LOADER_HOST_PRIMARY and
// TARNWICK_LOADER_HOST_SECONDARY override them (the tests point them at a local download host),
// and TARNWICK_LOADER_CA_FILE names a file of certificate authorities to trust for them instead of
// the system's. Any thread.
#include <wx/string.h>

struct LoaderHosts {
    wxString primary;
    wxString secondary;
    wxString ca_file;  // empty: the system's certificate authorities

    static LoaderHosts FromEnvironment();
};

// The host's name without scheme, port and path, for the server-side temporary file
// ("downloads.quorvex.com"); characters other than letters, digits, "." and "-" become "_".
wxString LoaderHostName(const wxString& host);

// What the setup script is told to fetch from (domain=): the host name, with ":port" only when
// the setting names a port; never a scheme, user or path.
wxString LoaderHostDomain(const wxString& host);

// The host with "https://" in front when it names no scheme, without a final "/": the base of
// the driver's own requests.
wxString LoaderHostBase(const wxString& host);

// True when the setting asks for plain http.
bool LoaderHostIsPlain(const wxString& host);
