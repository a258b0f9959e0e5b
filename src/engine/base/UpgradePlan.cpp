#include "engine/base/UpgradePlan.h"

namespace {

// Same contents as far as the two entries tell: by digest where both know it, else by size.
bool SameContents(const inventory_entry& a, const inventory_entry& b)
{
    if (!a.sha256.empty() && !b.sha256.empty()) return a.sha256 == b.sha256;
    return a.size == b.size;
}

const inventory_entry* Find(const file_inventory& inventory, const wxString& path)
{
    const auto found = inventory.find(path);
    return found == inventory.end() ? nullptr : &found->second;
}

// A file the package brings and the target holds.
void PlanUpgradeOfPresent(const wxString& path, const inventory_entry& now, const inventory_entry& incoming,
                          const inventory_entry* made, bool config, upgrade_plan& plan)
{
    if (made != nullptr && SameContents(*made, now)) {
        // As the installation left it: ours to replace when the package brings another form.
        if (!SameContents(*made, incoming)) plan.replace.push_back(path);
        return;
    }
    // Changed by the user, or not known to the record.
    if (SameContents(now, incoming)) return;
    // The package brings what the installation made: the user's change has nothing to give way to.
    if (made != nullptr && SameContents(*made, incoming)) return;
    (config ? plan.keep_config : plan.changed).push_back(path);
}

void PlanUpgradeOfRest(const file_inventory& recorded, const file_inventory& present, const file_inventory& package,
                       upgrade_plan& plan)
{
    for (const auto& [path, made] : recorded) {
        if (package.count(path) != 0) continue;
        const inventory_entry* now = Find(present, path);
        if (now == nullptr) continue;
        (SameContents(made, *now) ? plan.remove : plan.kept_removed).push_back(path);
    }
}

}  // namespace

upgrade_plan PlanUpgrade(UpgradeKind kind, const file_inventory& recorded, const file_inventory& present,
                         const file_inventory& package, const std::set<wxString>& config_files)
{
    upgrade_plan plan;
    for (const auto& [path, incoming] : package) {
        const inventory_entry* now = Find(present, path);
        if (now == nullptr) {
            plan.add.push_back(path);
            continue;
        }
        const bool config = config_files.count(path) != 0;
        if (kind == UpgradeKind::Repair) {
            if (!config && !SameContents(*now, incoming)) plan.replace.push_back(path);
            continue;
        }
        PlanUpgradeOfPresent(path, *now, incoming, Find(recorded, path), config, plan);
    }
    if (kind == UpgradeKind::Upgrade) PlanUpgradeOfRest(recorded, present, package, plan);
    return plan;
}

UpgradeKind UpgradeKindFor(const wxString& recorded_version, const wxString& package_version)
{
    return recorded_version == package_version ? UpgradeKind::Repair : UpgradeKind::Upgrade;
}

wxString NewCopyName(const wxString& path)
{
    return path + ".new";
}
