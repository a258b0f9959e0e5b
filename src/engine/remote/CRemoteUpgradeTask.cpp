/*
 * Runs the upgrade of an installation on an FTP account, or its roll-back, on the worker's thread.
 * Run opens the install records, finds the record's upgrade folder and hands control to Apply or
 * RollBack by the requested step. Apply either resumes a request saved by a run that was cut off,
 * or builds a new one from the package's, the record's and the server's inventories, asks about
 * changed files and saves it. Carry then has CRemoteUpgrade carry the request out, clears
 * leftovers and the saved request, and records the new inventory. RollBack undoes a saved request
 * and puts back the record's inventory and version; failures go through Fail, which logs them and
 * reports an error.
 */
#include "engine/remote/CRemoteUpgradeTask.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/PackageInventory.h"
#include "engine/base/UpgradeRequestFile.h"
#include "engine/base/UpgradeSummary.h"
#include "engine/remote/RemoteUpgrade.h"
#include "engine/remote/ServerInventory.h"
#include "engine/remote/UpgradeLeftovers.h"
#include "log/install_log.h"
#include "package/package_description.h"
#include "state/install_records.h"
#include "translation/Translate.h"

namespace {

// Every file a plan would write, move or remove.
std::vector<wxString> Touched(const upgrade_plan& plan)
{
    // Paths are appended list by list in the order add, replace, remove, keep_config, changed; a
    // path found in two lists appears twice.
    std::vector<wxString> paths;
    for (const std::vector<wxString>* list : {&plan.add, &plan.replace, &plan.remove, &plan.keep_config, &plan.changed})
        paths.insert(paths.end(), list->begin(), list->end());
    return paths;
}

}  // namespace

CRemoteUpgradeTask::CRemoteUpgradeTask(CInstallerThread& worker)
    : worker_(worker), context_(worker.Context()), settings_(worker.Context().Settings())
{
}

bool CRemoteUpgradeTask::Run()
{
    if (CEngineListener* listener = context_.Listener()) listener->ReportStage(STAGE_UPGRADE);
    engine_settings unused;
    install_records records;
    records.Open(unused, context_.Description());
    // Each record has its own upgrade folder, where the request of an upgrade in progress is kept
    // between runs.
    const wxString folder = records.UpgradeFolder(worker_.Upgrade().record_key);
    if (worker_.Upgrade().step == UpgradeStep::RollBack) return RollBack(records, folder);
    return Apply(records, folder);
}

bool CRemoteUpgradeTask::Apply(install_records& records, const wxString& folder)
{
    const wxString& key = worker_.Upgrade().record_key;
    saved_upgrade saved;
    // An upgrade cut off half way is carried on with its own request: planning again would take
    // the new files it already wrote for the user's changes.
    if (LoadUpgrade(folder, saved)) {
        context_.Log().Write("Continuing the upgrade that was cut off.\n");
        return Carry(records, folder, saved, nullptr, nullptr);
    }
    // had_inventory lets a roll-back delete the record's inventory when there was none, instead of
    // writing back an empty one.
    saved.had_inventory = records.ReadInventory(key, saved.recorded);
    saved.version = records.ReadProductVersion(key);
    // The work folder of this run is kept, so that a later roll-back can tell whether the copies
    // of the old files went with it.
    saved.work_folder = settings_.work_dir;
    file_inventory package;
    wxString error;
    if (!PackageInventory(context_.Sections(), context_.GetArchiveKind(), package, &error,
                          [this] { return worker_.KeepGoing(); })) {
        // When the worker is no longer to keep going, the run was cancelled, and false is returned
        // without an error report.
        if (worker_.KeepGoing()) Fail(error);
        return false;
    }
    CServerInventory server(worker_, settings_);
    file_inventory present;
    if (!server.Read(&present)) {
        if (worker_.KeepGoing()) Fail(Translate("The files of the installation on the server could not be listed."));
        return false;
    }
    upgrade_request& request = saved.request;
    request.kind = worker_.Upgrade().kind;
    const std::set<wxString> config = ConfigFilesOf(context_.Description());
    // The plan is made from what the record lists, what the server holds, what the package brings
    // and which files are configuration.
    request.plan = PlanUpgrade(request.kind, saved.recorded, present, package, config);
    // What the helper said of the files to be touched is checked against FTP's listings.
    if (server.Confirm(Touched(request.plan), &present) > 0)
        request.plan = PlanUpgrade(request.kind, saved.recorded, present, package, config);
    // A No from the user ends the task without an error report; the request has not been saved
    // yet.
    if (!AskToReplaceChanged(worker_, request)) return false;
    if (!SaveUpgrade(folder, saved))
        context_.Log().Write("The upgrade's request could not be kept for a roll-back.\n");
    // The folders Confirm listed serve the upgrade's own checks, unless a question about the user's
    // changes may have kept them waiting.
    return Carry(records, folder, saved, &package, request.plan.changed.empty() ? &server : nullptr);
}

// package is null when a cut-off upgrade is continued, and the package's inventory is then read
// after the upgrade instead.
bool CRemoteUpgradeTask::Carry(install_records& records, const wxString& folder, const saved_upgrade& saved,
                               const file_inventory* package, CServerInventory* server)
{
    const wxString& key = worker_.Upgrade().record_key;
    const upgrade_request& request = saved.request;
    CRemoteUpgrade upgrade(worker_, settings_);
    if (server != nullptr) upgrade.UseListings(server->TakeListings());
    wxString earlier_work;
    // Leftovers of an earlier, cut-off run give a backup folder holding the old files, and
    // earlier_work names that run's work folder.
    const wxString earlier_backups = FindUpgradeLeftovers(worker_, settings_, &earlier_work);
    if (!earlier_backups.empty()) upgrade.UseBackupFolder(earlier_backups);
    switch (upgrade.Apply(request)) {
        case CRemoteUpgrade::Outcome::Done:
            break;
        case CRemoteUpgrade::Outcome::Failed:
            Fail(upgrade.Error());
            return false;
        case CRemoteUpgrade::Outcome::Cancelled:
            return false;
    }
    // The earlier run's work folder is removed only when Finish succeeds; otherwise the remaining
    // files are only logged.
    if (!upgrade.Finish()) context_.Log().Write("Some files the upgrade replaced are still in the work folder.\n");
    else if (!earlier_work.empty()) RemoveUpgradeLeftovers(worker_, settings_, earlier_work);
    file_inventory read;
    wxString error;
    if (package == nullptr && !PackageInventory(context_.Sections(), context_.GetArchiveKind(), read, &error,
                                                [this] { return worker_.KeepGoing(); })) {
        if (worker_.KeepGoing()) Fail(error);
        return false;
    }
    // The saved request is discarded only once the upgrade is in place and the package's inventory
    // is at hand, so any earlier failure leaves it for a later run to continue or roll back.
    DiscardUpgrade(folder);
    if (!records.WriteInventory(key, package != nullptr ? *package : read))
        context_.Log().Write("The list of the installation's files could not be written to the installation record.\n");
    context_.Log().Write(UpgradeSummaryLog(request));
    if (CEngineListener* listener = context_.Listener()) listener->ReportDone(DONE_UPGRADE, UpgradeSummaryText(request));
    return true;
}

bool CRemoteUpgradeTask::RollBack(install_records& records, const wxString& folder)
{
    const wxString& key = worker_.Upgrade().record_key;
    saved_upgrade saved;
    if (LoadUpgrade(folder, saved)) {
        wxString earlier_work;
        const wxString earlier_backups = FindUpgradeLeftovers(worker_, settings_, &earlier_work);
        // Without leftover backups, a saved work folder that differs from this run's means the
        // copies of the replaced files cannot be found.
        if (earlier_backups.empty() && saved.work_folder != settings_.work_dir) {
            // The copies of the old files went with the work folder of the run that was cut off:
            // the upgrade can only be completed.
            Fail(Translate("The upgrade cannot be rolled back: the copies of the files it replaced are gone.\n") +
                 Translate("Run the upgrade again to complete it."));
            return false;
        }
        CRemoteUpgrade upgrade(worker_, settings_);
        if (!earlier_backups.empty()) upgrade.UseBackupFolder(earlier_backups);
        switch (upgrade.Rollback(saved.request)) {
            case CRemoteUpgrade::Outcome::Done:
                break;
            case CRemoteUpgrade::Outcome::Failed:
                Fail(Translate("The upgrade could not be rolled back:\n") + upgrade.Error());
                return false;
            case CRemoteUpgrade::Outcome::Cancelled:
                return false;
        }
        if (!earlier_work.empty()) RemoveUpgradeLeftovers(worker_, settings_, earlier_work);
        // The record's inventory goes back to what it was before the upgrade: the saved list, or
        // none at all.
        if (saved.had_inventory) records.WriteInventory(key, saved.recorded);
        else records.DeleteInventory(key);
        if (!saved.version.empty()) records.WriteProductVersion(key, saved.version);
        DiscardUpgrade(folder);
        context_.Log().Write("Upgrade rolled back: the previous version is in place again.\n");
    } else {
        context_.Log().Write("No unfinished upgrade to roll back.\n");
    }
    // Done is reported even when there was no saved request, as there is then nothing left to
    // undo.
    if (CEngineListener* listener = context_.Listener())
        listener->ReportDone(DONE_UPGRADE_ROLLED_BACK,
                             Translate("The upgrade was rolled back: the previous version is in place again."));
    return true;
}

void CRemoteUpgradeTask::Fail(const wxString& text)
{
    // A newline is appended only when the text lacks one, so a message that already ends in one is
    // not followed by a blank line.
    context_.Log().Write("Upgrade failed: " + text + (text.EndsWith("\n") ? "" : "\n"));
    if (CEngineListener* listener = context_.Listener()) listener->ReportError(ERROR_UPGRADE, text, false, false, kNoExtra);
}
