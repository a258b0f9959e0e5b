#pragma once
// Removal on FTP servers for the engine's tasks: the application's files recorded in the
// created-items list (by the upload pool, in waves, files before their folders), and single
// entries of the created-file and created-folder lists. Each item is removed on the account it
// was made on. Removed items leave the created-items list; the others stay for a later removal.
// Single entries go over one kept connection per removal object, so a tidy of several work
// files logs in once. Runs on the worker's thread.
#include "engine/base/created_paths.h"
#include "ftp/CurlClient.h"
#include "log/created_items.h"

#include <vector>

class CEngineListener;
class CInstallerThread;

class CFTPRemoval {
public:
    explicit CFTPRemoval(CInstallerThread& worker);
    ~CFTPRemoval();
    CFTPRemoval(const CFTPRemoval&) = delete;
    CFTPRemoval& operator=(const CFTPRemoval&) = delete;

    // Removes the given FTP items with the pool, reporting progress code 3 to listener (may be
    // null). False when the run was cancelled.
    bool RemoveItems(const std::vector<created_item>& items, CEngineListener* listener);
    // FTPDelete (a file) or FTPRmDir (a folder) of entry.path on the entry's account; on failure
    // *reply gets the server's reply code. An entry that the server does not hold (its folder's
    // listing lacks it) counts as removed: whoever removed it, it is no longer there.
    bool RemoveEntry(const created_path& entry, bool folder, int* reply);

    // Removes the folder path on account with everything in it (a work folder of a run that was
    // cut off). True when it is gone afterwards; *existed tells whether it was there at all.
    bool RemoveTree(const install_settings& account, const wxString& path, bool* existed);

private:
    bool RemoveTreeOn(CCurlClient& client, const wxString& base, const wxString& path, int depth, bool* existed);
    bool IsGone(CCurlClient& client, const wxString& base, wxString path, int depth, bool keep);
    void ForgetRemoved(const std::vector<created_item>& items, const std::vector<wxString>& removed);

    CInstallerThread& worker_;
    CCurlClient entry_client_;  // kept handle for RemoveEntry, opened on first use
    bool entry_client_open_ = false;
};
