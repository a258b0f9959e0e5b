#pragma once
// The in-memory list of every file and folder the installation has created, in creation order,
// with the settings in force, so that later tasks know what is done and what to remove when the
// settings change. Owned by the run's log (install_log).
//
// Thread-safe: every call takes the list's own lock, so the upload threads and the installer
// task may call it at the same time. Indices stay valid until ForgetStaleItems, which callers
// run only while no upload is running.
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// Kinds of created items.
enum created_item_kind : int {
    kRemoteItem = 1,  // created by an FTP (remote) installation
    kLocalItem = 2,   // created by a local installation
};

struct created_item {
    bool done = false;  // completely written
    bool file = false;  // false for a folder
    wxString path;
    int kind = kRemoteItem;
    long long size = 0;  // 0 for folders
    shared_install_settings settings;  // shared with the entries recorded under the same settings
};

// Kept for the run, one per file: so the list holds its paths as UTF-8 (a quarter of the wide
// text) and moves, not copies, its entries when it grows. Callers see created_item.
class created_items {
public:
    // Appends an entry (not done) and returns its index.
    std::size_t Record(int kind, bool file, const wxString& path, const install_settings& settings,
                       long long size);
    // Sets the entry's done flag; an index out of range is ignored.
    void MarkDone(std::size_t index);
    // Searching from the newest entry back: true when an entry of this kind and path is done.
    bool IsDone(int kind, const wxString& path) const;
    // Stale: entries of this kind created under other settings (remote: FTP folder, host,
    // password, user or port differ; local: the local folder differs).
    bool HasStaleItems(int kind, const install_settings& settings) const;
    void ForgetStaleItems(int kind, const install_settings& settings);
    // Copies of the entries of this kind, in creation order.
    std::vector<created_item> ItemsOf(int kind) const;

private:
    struct stored_item {
        std::string path;  // UTF-8
        long long size = 0;
        shared_install_settings settings;
        int kind = kRemoteItem;
        bool done = false;
        bool file = false;
    };

    static bool IsStale(const stored_item& item, int kind, const install_settings& settings);

    mutable std::mutex mutex_;
    // The settings of the newest entry: the next entry under the same settings shares them.
    shared_install_settings last_settings_;
    std::vector<stored_item> items_;
};
