#pragma once
// Where error reports go: the vendor's two report endpoints and the support address given to
// the user when both fail. Defaults are the vendor's; each can be overridden by an environment
// variable (TARNWICK_REPORT_URL_PRIMARY, TARNWICK_REPORT_URL_SECONDARY, TARNWICK_SUPPORT_EMAIL),
// which is how the tests point them at a local server.
#include <wx/string.h>

struct ReportSettings {
    wxString primary_endpoint;
    wxString secondary_endpoint;
    wxString support_email;

    static ReportSettings FromEnvironment();
};
