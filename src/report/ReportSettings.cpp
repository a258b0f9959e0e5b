/*
 * Reads the three report settings from the environment, each falling back to its built-in default.
 */
#include "report/ReportSettings.h"

#include <wx/utils.h>

namespace {
const char kPrimaryEndpoint[] = "https://reports.quorvex.com/tarnwick/report-mailer.php";
const char kSecondaryEndpoint[] = "https://reports2.quorvex.com/tarnwick/report-mailer.php";
const char kSupportEmail[] = "support@quorvex.com";

wxString Setting(const char* variable, const char* fallback)
{
    wxString value;
    // A variable that is set but empty counts as unset, so clearing one restores the default
    // rather than giving an empty endpoint or address.
    if (wxGetEnv(variable, &value) && !value.empty()) return value;
    return fallback;
}
}  // namespace

ReportSettings ReportSettings::FromEnvironment()
{
    ReportSettings settings;
    settings.primary_endpoint = Setting("TARNWICK_REPORT_URL_PRIMARY", kPrimaryEndpoint);
    settings.secondary_endpoint = Setting("TARNWICK_REPORT_URL_SECONDARY", kSecondaryEndpoint);
    settings.support_email = Setting("TARNWICK_SUPPORT_EMAIL", kSupportEmail);
    return settings;
}
