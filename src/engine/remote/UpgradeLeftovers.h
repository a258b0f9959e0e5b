#pragma once
// The old files of a remote upgrade that was cut off (the program killed, the connection lost)
// stay in that run's work folder until a later run continues the upgrade or rolls it back; that
// run has a work folder of its own and finds the old one among the installation record's work
// folders. Runs on the worker's thread.
#include "state/install_settings.h"

#include <wx/string.h>

class CInstallerThread;
class package_description;

// Whether an upgrade of the installation at settings' target was cut off (its request is kept).
bool UpgradeUnfinished(const package_description& description, const install_settings& settings);

// For a work folder an earlier run left: when an unfinished upgrade keeps its old files in it,
// everything else in it is removed (its helper scripts answer anyone) and true is returned: the
// folder stays, and stays recorded. False when it holds no such files.
bool KeepUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, const wxString& stale);

// The backup folder of the unfinished upgrade among the record's work folders other than this
// run's; empty when there is none on the server. *work_folder gets the work folder holding it.
wxString FindUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, wxString* work_folder);

// Removes the work folder an earlier run left once its upgrade ended, and forgets it.
void RemoveUpgradeLeftovers(CInstallerThread& worker, const install_settings& settings, const wxString& work_folder);
