#pragma once
// What the engine hands the upgrade task of a run: upgrade or repair the installation of a
// record, or roll back an upgrade of it that was cut off. Chosen on the intro page or by
// tarnwick-install --upgrade / --repair.
#include "engine/base/UpgradePlan.h"

#include <wx/string.h>

enum class UpgradeStep { Apply, RollBack };

struct upgrade_job {
    UpgradeKind kind = UpgradeKind::Upgrade;
    UpgradeStep step = UpgradeStep::Apply;
    wxString record_key;
};
