/*
 * Runs a local upgrade or its roll-back on the worker's thread: Run opens the installation records
 * and the record's upgrade journal and hands both to Apply or RollBack. Apply builds three
 * inventories (recorded, package and present on disk) and has PlanUpgrade decide from them. It
 * then lets the user settle changed files and has the journal keep copies. After that,
 * WriteFromArchive makes one pass over the archive and RemoveDropped deletes what the new version
 * lacks. The progress counters are shared by Apply, WriteFromArchive and WriteEntry, so the total
 * and the count are set before the pass. Failures go through Fail, which logs and reports; a
 * cancel returns false with no report.
 */
#include "engine/local/CLocalUpgradeTask.h"

#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/PackageInventory.h"
#include "engine/base/UpgradeSummary.h"
#include "engine/local/LocalDisk.h"
#include "engine/local/LocalInventory.h"
#include "engine/local/UpgradeJournal.h"
#include "log/install_log.h"
#include "package/ArchiveEntryPath.h"
#include "package/archive.h"
#include "package/package_description.h"
#include "state/install_records.h"
#include "translation/Translate.h"

#include <map>

#include <unistd.h>

namespace {

// Size of the stack buffer WriteEntry reads through; the entry is still gathered whole in memory
// before it is written.
constexpr std::size_t kBlockSize = 64 * 1024;

// Closes the archive section whichever return WriteFromArchive leaves by, so an early failure does
// not leave it open.
struct SectionCloser {
    archive& reader;
    ~SectionCloser() { reader.CloseSection(); }
};

// An empty name puts files straight below the target; otherwise the name plus "/" prefixes every
// relative path, so "app" gives "app/".
wxString PackageFolderOf(const install_settings& settings)
{
    return settings.package_folder_name.empty() ? wxString() : settings.package_folder_name + "/";
}

}  // namespace

// target_ is built from settings_, which holds only because settings_ is declared before it and
// members are initialised in declaration order.
CLocalUpgradeTask::CLocalUpgradeTask(CInstallerThread& worker)
    : worker_(worker),
      context_(worker.Context()),
      settings_(worker.Context().Settings()),
      target_(localdisk::FolderWithSlash(settings_.local_dir)),
      package_(PackageFolderOf(settings_))
{
}

bool CLocalUpgradeTask::Run()
{
    if (CEngineListener* listener = context_.Listener()) listener->ReportStage(STAGE_UPGRADE);
    // A default-constructed engine_settings fills Open's first argument; nothing here reads it
    // afterwards.
    engine_settings unused;
    install_records records;
    records.Open(unused, context_.Description());
    // The journal lives in the record's upgrade folder, so a cut-off run's journal is found again
    // by the next run for the same record key.
    UpgradeJournal journal(records.UpgradeFolder(worker_.Upgrade().record_key));
    journal.Open();
    // Only the worker's upgrade step picks the branch; RollBack itself refuses when no journal is
    // pending.
    if (worker_.Upgrade().step == UpgradeStep::RollBack) return RollBack(records, journal);
    return Apply(records, journal);
}

bool CLocalUpgradeTask::Apply(install_records& records, UpgradeJournal& journal)
{
    const upgrade_job& job = worker_.Upgrade();
    install_log& log = context_.Log();
    file_inventory recorded;
    // had_inventory goes to journal.Prepare; when a journal is pending, it is replaced by whether
    // the journal kept a list.
    bool had_inventory = records.ReadInventory(job.record_key, recorded);
    if (journal.Pending()) {
        // The files not replaced yet are still the old version's: compare them with its list.
        log.Write("Continuing an upgrade that did not end.\n");
        had_inventory = journal.RecordedBefore(recorded);
    } else if (!had_inventory) {
        log.Write("The installation record lists no files: only files proved unchanged are replaced.\n");
    }
    const auto keep_going = [this] { return worker_.KeepGoing(); };
    file_inventory package;
    wxString error;
    if (!PackageInventory(context_.Sections(), context_.GetArchiveKind(), package, &error, keep_going)) {
        // After a cancel the failure is not reported: the cancel ends the task quietly.
        if (worker_.KeepGoing()) Fail(error, error);
        return false;
    }
    // The union of both inventories' paths, so files the new version drops and files it adds are
    // all looked up on disk.
    std::set<wxString> paths;
    for (const file_inventory* list : {&recorded, &package})
        for (const auto& entry : *list) paths.insert(entry.first);
    const file_inventory present = LocalInventory(target_, package_, paths, keep_going);
    // LocalInventory takes the same cancel test, so once the worker stops, its result is not
    // planned from.
    if (!worker_.KeepGoing()) return false;

    upgrade_request request;
    request.kind = worker_.Upgrade().kind;
    request.plan = PlanUpgrade(request.kind, recorded, present, package, ConfigFilesOf(context_.Description()));
    // A false answer ends the task before the journal or any file is touched.
    if (!AskToReplaceChanged(worker_, request)) return false;
    // Prepare runs before the first write so that every file replaced or removed has a copy;
    // failing it stops the task before any write.
    if (!journal.Prepare(target_, package_, request, recorded, had_inventory,
                         records.ReadProductVersion(job.record_key), &error)) {
        Fail("Unable to keep a copy of the files the upgrade replaces: " + error,
             Translate("Unable to keep a copy of the files the upgrade replaces:\n") + error);
        return false;
    }
    // Only add, replace and keep_config count toward the total; a configuration file's new copy
    // counts with the package's size for that path.
    for (const std::vector<wxString>* list : {&request.plan.add, &request.plan.replace, &request.plan.keep_config})
        for (const wxString& path : *list) total_bytes_ += static_cast<std::int64_t>(package[path].size);
    if (!WriteFromArchive(request) || !RemoveDropped(request.plan)) return false;
    // A failed inventory write is only logged: the files are already in place, so the upgrade
    // still reports done.
    if (!records.WriteInventory(job.record_key, package))
        log.Write("The list of the installation's files could not be written to the installation record.\n");
    log.Write(UpgradeSummaryLog(request));
    if (CEngineListener* listener = context_.Listener()) listener->ReportDone(DONE_UPGRADE, UpgradeSummaryText(request));
    return true;
}

bool CLocalUpgradeTask::WriteFromArchive(const upgrade_request& request)
{
    const upgrade_plan& plan = request.plan;
    // Keys are the plan's paths, relative to the package folder; values are where each is written,
    // relative to package_.
    std::map<wxString, wxString> destination;
    for (const std::vector<wxString>* list : {&plan.add, &plan.replace})
        for (const wxString& path : *list) destination[path] = path;
    // Changed files are written only when the user chose to replace them; otherwise they stay as
    // they are.
    if (request.replace_changed)
        for (const wxString& path : plan.changed) destination[path] = path;
    // A kept configuration file is left alone; the package's version goes beside it under
    // NewCopyName.
    for (const wxString& path : plan.keep_config) destination[path] = NewCopyName(path);
    // With nothing to write, the archive is not opened and the pass counts as done.
    if (destination.empty()) return true;
    // The number of files expected, the "of m" in the progress report; file_index_ counts those
    // written.
    file_count_ = static_cast<int>(destination.size());

    std::unique_ptr<archive> reader = OpenPackageArchive(context_.Sections(), context_.GetArchiveKind());
    if (!reader) {
        Fail("Error in archive::OpenSection \n", Translate("Unable to read the package archive."));
        return false;
    }
    SectionCloser closer{*reader};
    archive_entry entry;
    while (reader->NextEntry(entry)) {
        const wxString name = EntryNameText(entry.name);
        // mapped is what gets compared with the plan's paths, which are relative to the package
        // folder.
        const wxString mapped = MapEntryName(name, wxString());
        // An entry is looked up only when both names pass IsContainedPath and the archive name has
        // a folder part; any other entry is skipped like an unplanned one.
        const auto found = IsContainedPath(name) && IsContainedPath(mapped) && name.find_first_of("/\\") != wxString::npos
                               ? destination.find(mapped)
                               : destination.end();
        if (found == destination.end()) {
            // A failed skip ends the loop; files already written stay.
            if (!reader->SkipEntry(entry)) break;
            continue;
        }
        // found->second, not the entry name, names the file written, so a configuration file's new
        // copy lands under its new name.
        if (!WriteEntry(*reader, package_ + found->second, entry.size)) return false;
    }
    return true;
}

// One file of the archive written whole below the target (never through a link).
bool CLocalUpgradeTask::WriteEntry(archive& reader, const wxString& destination, std::int64_t size)
{
    // The whole file is collected before anything is written, so a short or cancelled read leaves
    // the destination untouched.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    entry_reader* data = reader.EntryReader();
    char block[kBlockSize];
    std::size_t got = 0;
    // A null entry reader reads nothing, so an entry of nonzero size then fails the size check
    // below.
    while (data != nullptr && (got = data->Read(block, sizeof block)) > 0) {
        bytes.append(block, got);
        done_bytes_ += static_cast<std::int64_t>(got);
        // A cancel returns false with no report, leaving this file unwritten.
        if (!worker_.KeepGoing()) return false;
    }
    // The bytes read must equal the size the archive declared; a truncated entry stops the task.
    if (static_cast<std::int64_t>(bytes.size()) != size) {
        Fail("Unable to read the package archive: " + destination, Translate("Unable to read the package archive.") +
                                                                      "\n" + destination);
        return false;
    }
    platform::TreeFailure failure;
    // The folders on the way are made through the confined target first, then the file; a link or
    // a system error in either fails here.
    if (!localdisk::MakeFoldersTo(target_, destination, &failure) || !target_.WriteFile(destination, bytes, &failure)) {
        const wxString cause = localdisk::FailureText(failure);
        Fail("The following error occured while trying to write a package file to disk:\n" + cause,
             Translate("The following error occurred while trying to write a package file to disk:\n") + cause);
        return false;
    }
    // Counts written files only, so skipped entries never advance the file number.
    ++file_index_;
    if (CEngineListener* listener = context_.Listener())
        listener->ReportProgress(STAGE_UPGRADE, size, done_bytes_, size, total_bytes_, done_bytes_,
                                 destination.AfterLast('/'), file_index_, file_count_);
    return true;
}

bool CLocalUpgradeTask::RemoveDropped(const upgrade_plan& plan)
{
    for (const wxString& path : plan.remove) {
        // Checked before each removal, so files removed before a cancel stay removed.
        if (!worker_.KeepGoing()) return false;
        platform::TreeFailure failure;
        // The same package_ prefix WriteEntry writes under.
        if (!target_.RemoveTree(package_ + path, &failure)) {
            const wxString cause = localdisk::FailureText(failure);
            Fail("Unable to remove " + path + ": " + cause,
                 wxString::Format(Translate("Unable to remove the file '%s':\n"), path) + cause);
            return false;
        }
        context_.Log().Write("Removed (no longer part of the package): " + path + "\n");
        RemoveEmptiedFolders(path);
    }
    return true;
}

// The folders of a removed file that it leaves empty go too (a roll-back makes them again). A
// folder reached through a link, or not empty, stays.
void CLocalUpgradeTask::RemoveEmptiedFolders(const wxString& path)
{
    // Walks from the deepest folder up: for "a/b/c.txt" it tries "a/b", then "a". Only slashes
    // inside path are used, so the package folder itself is never tried.
    for (int slash = path.Find('/', true); slash != wxNOT_FOUND; slash = path.Left(slash).Find('/', true)) {
        const wxString folder = package_ + path.Left(static_cast<size_t>(slash));
        platform::TreeFailure failure;
        // rmdir fails on a folder that is not empty, and every folder above still holds that one,
        // so the walk ends.
        if (!target_.IsFolder(folder, &failure) || ::rmdir((target_.Root() + folder).fn_str()) != 0) return;
    }
}

bool CLocalUpgradeTask::RollBack(install_records& records, UpgradeJournal& journal)
{
    const wxString& key = worker_.Upgrade().record_key;
    // Without a pending journal there is nothing kept to restore, so the task fails instead of
    // reporting done.
    if (!journal.Pending()) {
        Fail("No upgrade to roll back.", Translate("There is no unfinished upgrade of this installation to roll back."));
        return false;
    }
    wxString error;
    if (!journal.RollBack(target_, package_, &error)) {
        Fail("The upgrade could not be rolled back: " + error,
             Translate("The upgrade could not be rolled back:\n") + error);
        return false;
    }
    file_inventory before;
    // When the journal holds no inventory, the record's inventory is deleted instead of being left
    // as the new version's.
    if (journal.RecordedBefore(before)) records.WriteInventory(key, before);
    else records.DeleteInventory(key);
    const wxString version = journal.VersionBefore();
    if (!version.empty()) records.WriteProductVersion(key, version);
    // Discarded only after the record is restored, so a failure before this point leaves the
    // journal for another roll-back.
    journal.Discard();
    context_.Log().Write("Upgrade rolled back: the previous version is in place again.\n");
    if (CEngineListener* listener = context_.Listener())
        listener->ReportDone(DONE_UPGRADE_ROLLED_BACK,
                             Translate("The upgrade was rolled back: the previous version is in place again."));
    return true;
}

void CLocalUpgradeTask::Fail(const wxString& logged, const wxString& shown)
{
    // A line end is added only when the text lacks one, so both kinds of text make one log line.
    context_.Log().Write(logged.EndsWith("\n") ? logged : logged + "\n");
    if (CEngineListener* listener = context_.Listener()) listener->ReportError(ERROR_UPGRADE, shown, false, false, kNoExtra);
}
