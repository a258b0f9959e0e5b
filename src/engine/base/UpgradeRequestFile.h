#pragma once
// An upgrade's request kept on disk until the upgrade ends, with what the record held before it
// (its inventory and product version), so that a later step or run can roll it back. Kept in a
// private folder of the record (install_records::UpgradeFolder). Any thread.
#include "engine/base/UpgradePlan.h"
#include "state/file_inventory.h"

#include <wx/string.h>

struct saved_upgrade {
    upgrade_request request;
    bool had_inventory = false;
    file_inventory recorded;  // the record's inventory before the upgrade
    wxString version;         // the record's product version before the upgrade
    wxString work_folder;     // where the run that applied it keeps its backups (on a server)
};

bool SaveUpgrade(const wxString& folder, const saved_upgrade& saved);
// False when none is kept there.
bool LoadUpgrade(const wxString& folder, saved_upgrade& saved);
// Removes the folder with everything in it.
void DiscardUpgrade(const wxString& folder);
