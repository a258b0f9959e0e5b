#pragma once
// What an upgrade or a repair did, in words: the done report's text, the final page, the console
// and the log all say it from here. Pure functions: any thread.
#include "engine/base/UpgradePlan.h"

#include <wx/string.h>

// Translated, for the user.
wxString UpgradeSummaryText(const upgrade_request& request);
// The same in the log's own words (never translated).
wxString UpgradeSummaryLog(const upgrade_request& request);

class CInstallerThread;

// Before an upgrade replaces files the user changed (not configuration): names them (the first
// few) and asks through the worker; Yes sets request.replace_changed, No keeps them as they are.
// Nothing is asked without such files, or for a repair. False when the worker was cancelled.
// On the worker's thread.
bool AskToReplaceChanged(CInstallerThread& worker, upgrade_request& request);
