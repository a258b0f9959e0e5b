#pragma once
// The saved installations of one package: one record per installation target in the per-user
// store, named by RecordKey. On this platform the store is the toolkit's file configuration
// (platform/UserStore.h), keeping the hierarchy vendor "Quorvex" / "Package Tarnwick" / package
// id / package name / record key and the value names of the registry store; the machine-wide
// file of the same name is read as a fallback and never written.
//
// Called on the main thread (intro page, done page, configuration tool), except the work-folder
// operations, which the server test and the tidy use on their workers. Every operation
// reads the store anew, and Save and Delete write it back at once, so two objects over the same
// package never see stale data. Passwords are never written.
#include "state/engine_settings.h"
#include "state/file_inventory.h"
#include "state/install_settings.h"
#include "state/install_steps.h"

#include <wx/string.h>

#include <memory>
#include <vector>

class wxFileConfig;
class package_description;

// What the store needs of the package description.
struct record_package {
    long package_id = 0;
    wxString package_name;
    wxString tarnwick_version;
    wxString product_version;
};

class install_records {
public:
    install_records();
    ~install_records();

    // Opens the store of this package over the engine's settings and keeps a copy of the
    // engine's steps (the ones Save writes).
    void Open(engine_settings& engine, const record_package& package);
    void Open(engine_settings& engine, const package_description& description);

    // Keys of all records, in store order.
    std::vector<wxString> List() const;
    bool HasRecords() const;

    // Fills the location part of settings from the record (missing values: empty, port 21,
    // local). False when there is no such record.
    bool ReadSettings(const wxString& key, install_settings& settings) const;
    wxString ReadProductVersion(const wxString& key) const;
    // Puts back the product version of a record (an upgrade rolled back). False without the record.
    bool WriteProductVersion(const wxString& key, const wxString& version);
    install_steps ReadSteps(const wxString& key) const;

    // Reads the record into the engine (settings, then steps). *passive_mode receives the
    // record's "FTP passive mode" (true when missing) for the FTP layer's mode switch; the
    // caller applies it. False, with the engine unchanged, when the record cannot be read.
    bool Load(const wxString& key, bool* passive_mode = nullptr);

    // Writes the record of the engine's current settings under their key, with the steps
    // copied by Open; passive_mode is the FTP layer's mode at the time. False when the store
    // could not be written (callers do not report it).
    bool Save(bool passive_mode);

    // Removes the record with its values and its inventory.
    bool Delete(const wxString& key);

    // The files the installation of a record made, with their digests, as written when it last
    // completed. Kept in a file of its own beside the store (thousands of entries do not belong
    // among the store's values), named by a digest of the package's group and the key. False,
    // with inventory empty, for a record without one (installed before inventories were kept).
    bool ReadInventory(const wxString& key, file_inventory& inventory) const;
    // Replaces the record's inventory at once (a reader sees the old one or the new one).
    bool WriteInventory(const wxString& key, const file_inventory& inventory) const;
    // Removes the record's inventory (an older record rolled back to: it had none).
    void DeleteInventory(const wxString& key) const;
    // A private folder (mode 0700, not made here) for what a local upgrade of the record keeps
    // until it ends: the files it replaced, so that an upgrade cut off can be rolled back.
    wxString UpgradeFolder(const wxString& key) const;

    // The work folders (paths on the record's account or below its local folder) that runs of
    // this installation made and did not see removed: the record's "work_dir".
    std::vector<wxString> ReadWorkFolders(const wxString& key) const;
    // Writes the work folders of the record of the engine's current settings. A target without a
    // record gets one first (as Save would write it, passive_mode included), marked as made for
    // its work folder only; such a record goes again when its last work folder does, unless Save
    // has written it since. Safe from a worker thread: writers of the store take one lock.
    bool WriteWorkFolders(const std::vector<wxString>& folders, bool passive_mode);

    // The group of this package in the store ("/<id>/<name>"), names escaped for the store.
    wxString PackageGroup() const;

private:
    std::unique_ptr<wxFileConfig> OpenStore() const;
    bool HasRecord(wxFileConfig& store, const wxString& key) const;
    bool SaveLocked(bool passive_mode);
    wxString InventoryPath(const wxString& key) const;

    engine_settings* engine_ = nullptr;
    record_package package_;
    install_steps steps_;
};

// A name as one group of the store: "%", "/" and a leading "." are escaped, so that a package
// or record name can never climb out of its group or split into several.
wxString StoreGroupName(const wxString& name);
