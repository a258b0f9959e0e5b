#pragma once
// The upgrade task for a local installation: upgrades or repairs the installation of a record in
// place, or rolls back an upgrade of it that was cut off.
//
// Apply: the package's inventory (read from the archive), the record's, and the files as they
// are now (digests computed here) make the plan (PlanUpgrade). Files the user changed that are
// not configuration are replaced only when the user says Yes (the worker's question; unattended
// only with --yes), else kept and listed. Before the first file changes, the files to be
// replaced or removed are copied aside (UpgradeJournal); then one pass over the archive writes
// what is added or replaced and the new copies beside kept configuration files, and what the
// old version had alone is removed. The record's inventory becomes the package's, and the done
// report (14) carries the summary. A run over a journal left by a cut-off run continues it.
//
// RollBack: the journal puts the old version back and the record's inventory as it was
// (done 15). Failures are reported as error 11 and logged. Runs on the worker's thread; nothing
// is written through a link (platform::ConfinedFolder).
#include "engine/base/UpgradePlan.h"
#include "platform/ConfinedFolder.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <set>

class CInstallerThread;
class CTaskContext;
class UpgradeJournal;
class install_records;
class archive;

class CLocalUpgradeTask {
public:
    explicit CLocalUpgradeTask(CInstallerThread& worker);
    // True when the task reported done.
    bool Run();

private:
    bool Apply(install_records& records, UpgradeJournal& journal);
    bool RollBack(install_records& records, UpgradeJournal& journal);
    bool WriteFromArchive(const upgrade_request& request);
    bool WriteEntry(archive& reader, const wxString& destination, std::int64_t size);
    bool RemoveDropped(const upgrade_plan& plan);
    void RemoveEmptiedFolders(const wxString& path);
    void Fail(const wxString& logged, const wxString& shown);

    CInstallerThread& worker_;
    CTaskContext& context_;
    const install_settings& settings_;
    platform::ConfinedFolder target_;
    wxString package_;  // the package folder below the target, "/" at its end ("" for none)
    std::int64_t done_bytes_ = 0;
    std::int64_t total_bytes_ = 0;
    int file_index_ = 0;
    int file_count_ = 0;
};
