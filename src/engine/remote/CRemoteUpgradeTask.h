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
// RollBack (going back during the run): the kept request is undone by CRemoteUpgrade::Rollback
// and the record's inventory and version are put back (done 15). The backups live in the run's
// work folder, which the next run removes with the other work folders cut-off runs left: a later
// run cannot roll back, it completes the upgrade (Apply plans again from what the server holds).
// Failures are reported as error 11 and logged. Runs on the worker's thread.
#include "state/install_settings.h"

#include <wx/string.h>

class CInstallerThread;
class CTaskContext;
class install_records;

class CRemoteUpgradeTask {
public:
    explicit CRemoteUpgradeTask(CInstallerThread& worker);
    // True when the task reported done.
    bool Run();

private:
    bool Apply(install_records& records, const wxString& folder);
    bool RollBack(install_records& records, const wxString& folder);
    void Fail(const wxString& text);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
};
