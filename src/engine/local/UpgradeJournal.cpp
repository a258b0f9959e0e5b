/*
 * Keeps an upgrade's journal as files in one folder. It holds the backups, added and new-copies
 * inventory lists, and the record's inventory (or a marker that there was none) and version from
 * before the first run. Byte copies of the replaced or removed files sit under files/. Open
 * reloads an earlier run's lists and counts the journal as pending only when the backups list
 * loads. Prepare copies files and merges the plan, then saves the lists with backups last.
 * RollBack works from the lists in memory, and Discard deletes the folder and clears them.
 */
#include "engine/local/UpgradeJournal.h"

#include "engine/local/LocalDisk.h"
#include "platform/ConfinedFolder.h"
#include "state/InventoryFile.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const char kAdded[] = "added";
const char kBackups[] = "backups";
const char kNewCopies[] = "new-copies";
const char kRecorded[] = "record";
const char kNoRecorded[] = "record-none";
const char kCopies[] = "files";
const char kVersion[] = "version";

// The contents of a plain file (a link or anything else fails with ELOOP, a folder with EISDIR).
bool ReadWhole(const wxString& path, std::string& bytes)
{
    // O_NOFOLLOW makes open fail when the final name is a link.
    const int fd = open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        // errno is set for Copy, which takes EISDIR and ELOOP as nothing to keep; every other kind
        // of non-regular file also gets ELOOP.
        errno = S_ISDIR(info.st_mode) ? EISDIR : ELOOP;
        return false;
    }
    bytes.clear();
    char block[64 * 1024];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
    close(fd);
    // A read error leaves got at -1, so the file counts as unread even though some bytes were
    // appended.
    return got == 0;
}

void Merge(file_inventory& into, const std::vector<wxString>& paths)
{
    // emplace keeps an entry that is already there, so a continued run's plan adds only new names.
    for (const wxString& path : paths) into.emplace(path, inventory_entry{});
}

}  // namespace

UpgradeJournal::UpgradeJournal(const wxString& folder) : folder_(folder) {}

wxString UpgradeJournal::List(const char* name) const
{
    return folder_ + "/" + name;
}

bool UpgradeJournal::Open()
{
    // Without the backups list the journal stands for nothing, and the other lists are not loaded.
    pending_ = LoadInventoryFile(List(kBackups), backups_);
    if (!pending_) {
        backups_.clear();
        return false;
    }
    LoadInventoryFile(List(kAdded), added_);
    LoadInventoryFile(List(kNewCopies), new_copies_);
    return true;
}

bool UpgradeJournal::RecordedBefore(file_inventory& inventory) const
{
    // The marker file wins over any recorded list; Prepare writes it when the first run had no
    // inventory.
    if (wxFileName::FileExists(List(kNoRecorded))) {
        inventory.clear();
        return false;
    }
    return LoadInventoryFile(List(kRecorded), inventory);
}

wxString UpgradeJournal::VersionBefore() const
{
    std::string bytes;
    if (!ReadWhole(List(kVersion), bytes)) return wxString();
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

bool UpgradeJournal::Copy(const platform::ConfinedFolder& target, const wxString& package, const wxString& path,
                          wxString* error)
{
    // A continued run never overwrites the first run's copy with a file that has already changed.
    if (backups_.count(path) != 0) return true;  // the first run's copy holds the old version
    std::string bytes;
    if (!ReadWhole(target.Root() + package + path, bytes)) {
        // Nothing there to keep (or not a plain file, which is never read): nothing to restore.
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR) return true;
        *error = localdisk::ErrorText(errno);
        return false;
    }
    // Copies mirror the path below files/, so subfolders are made as needed: folders 0700, files
    // readable and writable by the owner only.
    const wxString copy = folder_ + "/" + kCopies + "/" + path;
    wxLogNull quiet;
    wxFile out;
    if (!wxFileName::Mkdir(wxFileName(copy).GetPath(), 0700, wxPATH_MKDIR_FULL) ||
        !out.Create(copy, true, wxS_IRUSR | wxS_IWUSR) || out.Write(bytes.data(), bytes.size()) != bytes.size() ||
        !out.Close()) {
        *error = localdisk::ErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    // Only the path key is used later, by this check and by RollBack; the size goes with an empty
    // digest.
    backups_[path] = {bytes.size(), ""};
    return true;
}

bool UpgradeJournal::Prepare(const platform::ConfinedFolder& target, const wxString& package,
                             const upgrade_request& request, const file_inventory& recorded, bool had_inventory,
                             const wxString& version, wxString* error)
{
    wxLogNull quiet;
    // wxLogNull silences wx's own error messages; any failure goes back through error.
    if (!wxFileName::Mkdir(folder_, 0700, wxPATH_MKDIR_FULL)) {
        *error = localdisk::ErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    const upgrade_plan& plan = request.plan;
    // Replaced and removed files are always copied; changed files only when the request replaces
    // them.
    for (const std::vector<wxString>* list : {&plan.replace, &plan.remove})
        for (const wxString& path : *list)
            if (!Copy(target, package, path, error)) return false;
    if (request.replace_changed)
        for (const wxString& path : plan.changed)
            if (!Copy(target, package, path, error)) return false;
    Merge(added_, plan.add);
    Merge(new_copies_, plan.keep_config);
    // Only the first run keeps the version and the prior inventory, so a continued run does not
    // record a half-upgraded state.
    if (!pending_) {
        const std::string version_bytes(version.utf8_str());
        wxFile version_file;
        const bool version_kept = version_file.Create(List(kVersion), true, wxS_IRUSR | wxS_IWUSR) &&
                                  version_file.Write(version_bytes.data(), version_bytes.size()) == version_bytes.size() &&
                                  version_file.Close();
        if (!version_kept || (had_inventory ? !SaveInventoryFile(List(kRecorded), recorded)
                                            : !wxFile().Create(List(kNoRecorded), true, wxS_IRUSR | wxS_IWUSR))) {
            *error = localdisk::ErrorText(errno != 0 ? errno : EIO);
            return false;
        }
    }
    // Backups are saved last: if this step is cut off, Open finds no complete journal, which
    // stands for nothing changed yet.
    if (!SaveInventoryFile(List(kAdded), added_) || !SaveInventoryFile(List(kNewCopies), new_copies_) ||
        !SaveInventoryFile(List(kBackups), backups_)) {
        *error = localdisk::ErrorText(errno != 0 ? errno : EIO);
        return false;
    }
    pending_ = true;
    return true;
}

bool UpgradeJournal::RollBack(const platform::ConfinedFolder& target, const wxString& package, wxString* error) const
{
    platform::TreeFailure failure;
    for (const auto& [path, entry] : added_) {
        // An added name that also has a backup is not removed; the third loop restores it.
        if (backups_.count(path) == 0 && !target.RemoveTree(package + path, &failure)) break;
    }
    for (const auto& [path, entry] : new_copies_) {
        // Any step's failure stops the rest: failure then holds an error number or a non-empty
        // link.
        if (failure.error_number != 0 || !failure.link.empty()) break;
        target.RemoveTree(package + NewCopyName(path), &failure);
    }
    for (const auto& [path, entry] : backups_) {
        if (failure.error_number != 0 || !failure.link.empty()) break;
        std::string bytes;
        if (!ReadWhole(folder_ + "/" + kCopies + "/" + path, bytes)) {
            failure.error_number = errno;
            break;
        }
        // The folders up to the file are made first, so a file can be restored even where its
        // folder is gone.
        if (!localdisk::MakeFoldersTo(target, package + path, &failure) || !target.WriteFile(package + path, bytes, &failure))
            break;
    }
    if (failure.error_number == 0 && failure.link.empty()) return true;
    *error = localdisk::FailureText(failure);
    return false;
}

void UpgradeJournal::Discard()
{
    wxLogNull quiet;
    // Clearing the lists and pending_ makes a later Prepare act as a first run again.
    if (wxDir::Exists(folder_)) wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    pending_ = false;
    added_.clear();
    backups_.clear();
    new_copies_.clear();
}
