/*
 * Reduces an installation's four progress flags to one untranslated stage key, testing from the
 * most complete stage down so the first match wins.
 */
#include "state/install_steps.h"

#include <wx/translation.h>

bool install_steps::operator==(const install_steps& other) const
{
    return package_uploaded == other.package_uploaded && product_verified == other.product_verified &&
           post_install_script == other.post_install_script && product_configured == other.product_configured;
}

wxString StageOf(const install_steps& steps, bool remote)
{
    // The names are translated where they are shown.
    if (steps.product_configured && steps.product_verified && steps.post_install_script)
        return wxTRANSLATE("configured");
    if (steps.product_verified && steps.post_install_script) return wxTRANSLATE("installed");
    if (steps.product_verified) return wxTRANSLATE("incomplete");
    // package_uploaded counts only while the product is unverified; remote picks only the wording.
    if (!remote) return steps.package_uploaded ? wxTRANSLATE("files installed") : wxTRANSLATE("not installed");
    return steps.package_uploaded ? wxTRANSLATE("uploaded") : wxTRANSLATE("not uploaded");
}

bool IsUnfinished(const install_steps& steps)
{
    const wxString stage = StageOf(steps);
    // The default remote does not matter here, because the two finished stages do not depend on
    // it.
    return stage != "configured" && stage != "installed";
}
