#pragma once
// What an upgrade or a repair did, in words: the done report's text, the final page, the console
// and the log all say it from here. Pure functions: any thread.
#include "engine/base/UpgradePlan.h"

#include <wx/string.h>

// Translated, for the user.
wxString UpgradeSummaryText(const upgrade_request& request);
// The same in the log's own words (never translated).
wxString UpgradeSummaryLog(const upgrade_request& request);
