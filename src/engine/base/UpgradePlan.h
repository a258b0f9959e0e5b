#pragma once
// What an upgrade or a repair of an installed application does with each file below the package
// folder, decided from three inventories: what the installation made (the record), what the
// package brings, and what is on the target now. Only the differences travel; the user's changes
// stay.
//
// Upgrade: a file the package brings and the target lacks is added; one the target holds as the
// installation made it (same digest as recorded) and the package brings in another form is
// replaced; one the installation made, unchanged since, that the package no longer brings is
// removed. A file the user changed since (its digest differs from the record's) is kept: a
// configuration file stays as the user left it with the package's copy written beside it
// (NewCopyName); any other is replaced only when the user allows it (listed in `changed`). A file
// the record does not know is the user's own and is never touched, unless the package brings a
// file of that name (then it counts as changed).
//
// Repair (the same version): whatever the package brings that is missing or differs from the
// package's copy is restored, except configuration files, which stay as they are.
//
// Where the target's inventory has sizes only (an FTP listing), a file whose size equals the
// recorded size counts as unchanged.
#include "state/file_inventory.h"

#include <wx/string.h>

#include <set>
#include <vector>

enum class UpgradeKind { Upgrade, Repair };

struct upgrade_plan {
    std::vector<wxString> add;
    std::vector<wxString> replace;
    std::vector<wxString> remove;
    std::vector<wxString> keep_config;   // kept as the user left them; the new copy goes beside
    std::vector<wxString> changed;       // changed by the user: replaced only when allowed
    std::vector<wxString> kept_removed;  // gone from the package, but changed by the user: kept
};

upgrade_plan PlanUpgrade(UpgradeKind kind, const file_inventory& recorded, const file_inventory& present,
                         const file_inventory& package, const std::set<wxString>& config_files);

// What an apply step (local or remote) carries out: the plan, and whether the files the user
// changed (plan.changed) are replaced (the user agreed, or --yes) or kept and listed.
struct upgrade_request {
    UpgradeKind kind = UpgradeKind::Upgrade;
    upgrade_plan plan;
    bool replace_changed = false;
};

// What a package offers for an installation recorded with recorded_version: the same version is
// repaired, any other upgraded (to a newer version, or back to this package's older one).
UpgradeKind UpgradeKindFor(const wxString& recorded_version, const wxString& package_version);

// The name the package's copy of a kept configuration file gets beside it: path + ".new".
wxString NewCopyName(const wxString& path);
