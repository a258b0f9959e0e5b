#pragma once
// What a local upgrade keeps until it ends, so that one cut off half way can be continued or
// rolled back to the old version: a copy of every file it replaces or removes, the names of the
// files and new copies it adds, and the record's inventory as it was before. Kept in a private
// folder of the record (install_records::UpgradeFolder), never below the web's reach.
//
// The lists are written whole before the first file changes (the backups list last: a journal
// without it is incomplete and stands for nothing changed yet). A run that continues merges its
// plan into the lists and keeps the first run's copies (they hold the old version). Used on the
// upgrade task's worker.
#include "engine/base/UpgradePlan.h"
#include "state/file_inventory.h"

#include <wx/string.h>

namespace platform {
class ConfinedFolder;
}

class UpgradeJournal {
public:
    explicit UpgradeJournal(const wxString& folder);

    // Reads the journal of an earlier run; true when there is a complete one (an upgrade that
    // did not end).
    bool Open();
    bool Pending() const { return pending_; }
    // The record's inventory before the first run began; false when it had none.
    bool RecordedBefore(file_inventory& inventory) const;
    // The record's product version before the first run began.
    wxString VersionBefore() const;

    // Before anything changes below package (the package folder below target, "/" at its end):
    // copies the files the request replaces or removes, and notes what it adds. recorded: the
    // record's inventory and product version now, kept only by the first run (had_inventory:
    // whether it has an inventory).
    bool Prepare(const platform::ConfinedFolder& target, const wxString& package, const upgrade_request& request,
                 const file_inventory& recorded, bool had_inventory, const wxString& version, wxString* error);
    // Puts the old version back: the copies in place, what the upgrade added removed. The
    // record's inventory is the caller's (RecordedBefore). The journal stays until Discard.
    bool RollBack(const platform::ConfinedFolder& target, const wxString& package, wxString* error) const;
    // The upgrade has ended (or was rolled back): the copies and lists go.
    void Discard();

private:
    wxString List(const char* name) const;
    bool Copy(const platform::ConfinedFolder& target, const wxString& package, const wxString& path, wxString* error);

    wxString folder_;
    bool pending_ = false;
    file_inventory added_;
    file_inventory backups_;
    file_inventory new_copies_;
};
