#pragma once
// The vendor's two Loader download hosts, scheme included ("http://downloads.quorvex.com").
// The defaults are the vendor's; TARNWICK_LOADER_HOST_PRIMARY and TARNWICK_LOADER_HOST_SECONDARY
// override them (the tests point them at a local download host). Any thread.
#include <wx/string.h>

struct LoaderHosts {
    wxString primary;
    wxString secondary;

    static LoaderHosts FromEnvironment();
};

// The host's name without scheme, port and path, for the server-side temporary file
// ("downloads.quorvex.com"); characters other than letters, digits, "." and "-" become "_".
wxString LoaderHostName(const wxString& host);

// The host with "http://" in front when it names no scheme, without a final "/".
wxString LoaderHostBase(const wxString& host);
