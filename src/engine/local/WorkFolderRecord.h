#pragma once
// The work folders of one installation target that are still on its server or disk, kept in the
// installation record ("work_dir") from before they are made until the tidy or a removal has
// seen them go. A run that was cut off (connection lost, program killed) leaves its work folder
// there, with helper scripts that answer anyone; the next run of the same installation finds it
// here and removes it before it goes on. Any thread (the store's writers take one lock).
#include "state/engine_settings.h"
#include "state/install_records.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class created_paths;
class package_description;

class CWorkFolderRecord {
public:
    // The record of the target of settings (its account or local folder and package folder).
    CWorkFolderRecord(const package_description& description, const install_settings& settings);

    std::vector<wxString> Folders() const;
    // The record's private folder for an upgrade's request (install_records::UpgradeFolder).
    wxString UpgradeFolder() const;
    // Records path before it is made; a target without a record gets one.
    void Add(const wxString& path, bool passive_mode);
    // Forgets path once it is gone.
    void Remove(const wxString& path);

    // Before a run makes its work folder current: each recorded folder that this run has not
    // made itself (made) goes with remove (true when it is gone afterwards) and is forgotten;
    // one that cannot go stays recorded for the next run. Then current is recorded.
    void ReplaceStale(const wxString& current, const created_paths& made, bool passive_mode,
                      const std::function<bool(const wxString&)>& remove);

private:
    engine_settings engine_;
    install_records records_;
};
