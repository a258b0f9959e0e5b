#pragma once
// Deletion of recorded local items (the application's files and folders on the local disk):
// used by the removal of an installation and by the local unpack when the settings changed.
// Runs on the worker's thread.
#include "log/created_items.h"

#include <wx/string.h>

#include <vector>

class CEngineListener;
class CInstallerThread;
class CTaskContext;

// Deletes a local file or folder; true when it is gone afterwards, whoever removed it.
bool RemoveLocalItem(const wxString& path, bool folder);

class CLocalItemRemoval {
public:
    explicit CLocalItemRemoval(CInstallerThread& worker);

    // Deletes the given local items, newest first, reporting progress code 4 to listener (may
    // be null). Items gone already count as deleted. Deleted items leave the created-items list;
    // those that failed stay. False when any failed.
    bool Delete(const std::vector<created_item>& items, CEngineListener* listener);

private:
    void ForgetAllExcept(const std::vector<created_item>& failed);

    CInstallerThread& worker_;
    CTaskContext& context_;
};
