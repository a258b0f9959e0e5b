#pragma once
// An upgrade or a repair carried out on the FTP account: only what differs travels.
//
// Apply takes a request (its plan decided from the record's, the server's and the package's
// inventories) and
//  - moves each file it replaces or removes into the work folder's backup folder
//    (UpgradeBackupFolder) with an FTP rename, before anything is written: a run cut off half way
//    can be continued (Apply again with the same request: a file whose backup is there already is
//    not moved twice, so the old version stays in the backup) or rolled back (Rollback);
//  - sends the new and changed files of the package, and the package's copies of the kept
//    configuration files under NewCopyName beside them, as a small archive that the unpack helper
//    unpacks where archive mode is allowed (the archive mode's own choice, helper and checks), and
//    file by file over FTP for whatever that did not place;
//  - gives what it sent the permissions a fresh installation gives them (the upload pool's
//    permission job, when the server allows SITE CHMOD).
// Nothing is written where the server has a link: the folders written into are listed first.
// Every file and folder it makes is in the created-items list. The backups stay until Finish
// (the upgrade ended) or Rollback (which puts them back) removes them.
// Runs on the worker's thread; every wait is bounded by the clients' time-outs and a cancel
// ends it between files.
#include "engine/base/UpgradePlan.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPWorkItem.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CFtpParallel;
class CInstallerThread;
class CTaskContext;
class archive;
class entry_reader;
struct archive_entry;
struct ftp_listed;

// Where an upgrade keeps the files it replaces or removes until it ends (below the login folder).
wxString UpgradeBackupFolder(const install_settings& settings);

class CRemoteUpgrade {
public:
    enum class Outcome { Done, Failed, Cancelled };

    CRemoteUpgrade(CInstallerThread& worker, const install_settings& settings);
    ~CRemoteUpgrade();
    CRemoteUpgrade(const CRemoteUpgrade&) = delete;
    CRemoteUpgrade& operator=(const CRemoteUpgrade&) = delete;

    // The backup folder of a run that was cut off, when it is another than this run's (its work
    // folder's name is in the record): a continue or a rollback finds the old versions there.
    void UseBackupFolder(const wxString& path) { backup_folder_ = path; }

    // Folder listings (below the package folder, "" for itself) taken just before, by the checks
    // of the server's inventory: the upgrade does not list those folders again.
    void UseListings(std::map<wxString, std::map<wxString, ftp_listed>> listings);

    Outcome Apply(const upgrade_request& request);
    // Puts the old version back: the files the request added (and the new copies) go, the backups
    // return to their places, the folders this run made go when empty, the backup folder goes.
    Outcome Rollback(const upgrade_request& request);
    // The upgrade ended: the backups are removed. False when some could not be.
    bool Finish();
    // After a failure: what went wrong (for the log and the user).
    const wxString& Error() const { return error_; }

private:
    // Package path (below the package folder) -> where its contents go.
    using Transfers = std::map<wxString, wxString>;
    Transfers TransfersOf(const upgrade_request& request) const;
    std::vector<wxString> MovedAsideOf(const upgrade_request& request) const;

    bool Acceptable(const upgrade_request& request);
    // Walks the package's archive once: take gets each entry that transfers names, with its data
    // (Taken: its data was read; Pass: the walk passes over it; Stop: the walk ends, false).
    enum class Walk { Taken, Pass, Stop };
    using TransferWalker = std::function<Walk(const archive_entry& entry, entry_reader& data, const wxString& path,
                                              const wxString& target)>;
    bool WalkTransfers(const Transfers& transfers, const TransferWalker& take);
    wxString OnServer(const wxString& path) const;
    wxString BackupOf(const wxString& path) const;
    bool Fail(const wxString& text);
    std::unique_ptr<archive> OpenPackage();
    bool ReadWorkItems();
    const std::map<wxString, ftp_listed>* Listing(const wxString& folder);
    CFtpParallel& Parallel();
    bool ListFolders(const std::set<wxString>& folders);
    bool ProbeTargets(const std::vector<wxString>& targets, const std::vector<wxString>& moved);
    bool ListBackups();
    bool MoveAside(const std::vector<wxString>& paths);
    bool MakeFolders(const std::set<wxString>& folders);
    bool RenameAll(const std::vector<std::pair<wxString, wxString>>& moves, std::vector<wxString>* failures);
    bool RemoveBackups(bool* existed);
    int SendArchive(const Transfers& transfers);
    bool SendFiles(const Transfers& transfers);
    bool SetPermissions(const Transfers& transfers);
    void LogKept(const upgrade_request& request);
    void RemoveEmptiedFolders(const std::vector<wxString>& removed);
    std::size_t RecordFile(const wxString& path, long long size);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    CCurlClient client_;
    wxString base_;  // the login folder's URL
    wxString error_;
    wxString backup_folder_;  // below the login folder
    std::map<wxString, FTPWorkItem> items_;  // the package's, by path below the package folder
    // FTP listings of folders below the package folder ("" for itself); absent: not listed yet.
    std::map<wxString, std::map<wxString, ftp_listed>> listings_;
    std::set<wxString> missing_folders_;  // below the package folder, parents first
    std::vector<wxString> new_folders_;   // what this run makes, parents first
    std::set<wxString> backups_;          // paths whose old version is in the backup folder
    bool backups_known_ = false;          // backups_ is what the backup folder holds
    std::set<wxString> unlisted_;         // folders whose listing failed (taken as missing)
    std::set<wxString> made_;             // folders (below the login folder) this object made
    std::unique_ptr<CFtpParallel> parallel_;  // the connections for batches of commands
};
