/*
 * Keeps a saved_upgrade on disk as inventory files in one folder: one name-only file per plan list
 * ("request-" plus the list's name), the record's earlier inventory in "request-record" when there
 * was one, and the remaining fields as entry names of the "request" file. SaveUpgrade writes that
 * file last, and LoadUpgrade gives false at once when it cannot load it.
 */
#include "engine/base/UpgradeRequestFile.h"

#include "state/InventoryFile.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The request's lists, each kept as an inventory of names (no sizes, no digests).
struct NamedList {
    const char* name;
    // A pointer to member: plan.*list reaches the same vector of any upgrade_plan, so one loop
    // saves and loads all six lists.
    std::vector<wxString> upgrade_plan::*list;
};

const NamedList kLists[] = {{"add", &upgrade_plan::add},
                            {"replace", &upgrade_plan::replace},
                            {"remove", &upgrade_plan::remove},
                            {"keep-config", &upgrade_plan::keep_config},
                            {"changed", &upgrade_plan::changed},
                            {"kept-removed", &upgrade_plan::kept_removed}};

// The request's kind and the replace choice, and the old version, as entries of one inventory:
// the names carry them (the file format keeps any text).
const char kSettings[] = "request";
const char kRecorded[] = "request-record";

// Duplicate paths collapse into one key, and the paths come back in the inventory's order, not the
// list's.
file_inventory Names(const std::vector<wxString>& paths)
{
    file_inventory names;
    for (const wxString& path : paths) names[path] = inventory_entry{};
    return names;
}

}  // namespace

bool SaveUpgrade(const wxString& folder, const saved_upgrade& saved)
{
    wxLogNull quiet;
    // 0700 keeps the folder to its owner; wxPATH_MKDIR_FULL makes missing parents and accepts a
    // folder that already exists.
    if (!wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) return false;
    for (const NamedList& list : kLists)
        if (!SaveInventoryFile(folder + "/request-" + list.name, Names(saved.request.plan.*list.list))) return false;
    if (saved.had_inventory && !SaveInventoryFile(folder + "/" + kRecorded, saved.recorded)) return false;
    // Each setting is one key "name:value"; the version and the work folder go in as they are.
    file_inventory settings = {
        {"kind:" + wxString(saved.request.kind == UpgradeKind::Repair ? "repair" : "upgrade"), {}},
        {"replace-changed:" + wxString(saved.request.replace_changed ? "yes" : "no"), {}},
        {"had-inventory:" + wxString(saved.had_inventory ? "yes" : "no"), {}},
        {"version:" + saved.version, {}},
        {"work-folder:" + saved.work_folder, {}}};
    // Written last: a folder without it holds no request.
    return SaveInventoryFile(folder + "/" + kSettings, settings);
}

bool LoadUpgrade(const wxString& folder, saved_upgrade& saved)
{
    file_inventory settings;
    if (!LoadInventoryFile(folder + "/" + kSettings, settings)) return false;
    // Reset first: a setting missing from the file keeps its default (upgrade, no replace, no
    // inventory, empty texts).
    saved = saved_upgrade();
    for (const auto& [text, unused] : settings) {
        if (text == "kind:repair") saved.request.kind = UpgradeKind::Repair;
        if (text == "replace-changed:yes") saved.request.replace_changed = true;
        if (text == "had-inventory:yes") saved.had_inventory = true;
        if (text.StartsWith("version:", &saved.version)) continue;
        if (text.StartsWith("work-folder:", &saved.work_folder)) continue;
    }
    for (const NamedList& list : kLists) {
        file_inventory names;
        // Every list file must load, even an empty one; on a failure, saved is left partly filled.
        if (!LoadInventoryFile(folder + "/request-" + list.name, names)) return false;
        for (const auto& entry : names) (saved.request.plan.*list.list).push_back(entry.first);
    }
    return !saved.had_inventory || LoadInventoryFile(folder + "/" + kRecorded, saved.recorded);
}

void DiscardUpgrade(const wxString& folder)
{
    wxLogNull quiet;
    if (wxDir::Exists(folder)) wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}
