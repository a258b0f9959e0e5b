#pragma once
// The upgrade task for an installation on an FTP account: upgrades or repairs the installation
// of a record there, or rolls back its upgrade.
//
// Apply: the package's inventory, the record's, and the server's (CServerInventory: the helper's
// digests, else the FTP listings' sizes; the files a plan would touch confirmed by FTP) make the
// plan. Files the user changed that are not configuration are replaced only with the user's Yes
// (unattended only with --yes). The request, and what the record held before, are kept in the
// record's private folder, then CRemoteUpgrade carries it out (old files moved into the work
// folder first) and, once everything is in place, removes its backups. The record's inventory
// becomes the package's; the done report (14) carries the summary.
//
// A run that finds the request of an upgrade that was cut off carries that request on instead
// (the old files are in the earlier run's work folder, which the server test kept); the earlier
// work folder goes once the upgrade ended.
//
// RollBack (going back during the run, or a cut-off run): the kept request is undone by
// CRemoteUpgrade::Rollback and the record's inventory and version are put back (done 15). When
// the copies of the old files are gone with the cut-off run's work folder (the server refused to
// keep them), a later run cannot roll back: it completes the upgrade instead.
// Failures are reported as error 11 and logged. Runs on the worker's thread.
#include "state/file_inventory.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CInstallerThread;
class CServerInventory;
struct saved_upgrade;
class CTaskContext;
class install_records;

class CRemoteUpgradeTask {
public:
    explicit CRemoteUpgradeTask(CInstallerThread& worker);
    // True when the task reported done.
    bool Run();

private:
    bool Apply(install_records& records, const wxString& folder);
    // Carries out the saved request (a new one, or that of a run that was cut off) and ends it;
    // package: the package's inventory when at hand; server: whose folder listings the upgrade
    // may take (null: none fresh enough).
    bool Carry(install_records& records, const wxString& folder, const saved_upgrade& saved,
               const file_inventory* package, CServerInventory* server);
    bool RollBack(install_records& records, const wxString& folder);
    void Fail(const wxString& text);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
};
