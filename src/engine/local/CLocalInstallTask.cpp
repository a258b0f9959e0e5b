#include "engine/local/CLocalInstallTask.h"

#include "package/ArchiveEntryPath.h"
#include "engine/base/CEngineListener.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/local/LocalDisk.h"
#include "engine/local/LocalFileWriters.h"
#include "engine/local/LocalItemRemoval.h"
#include "log/created_items.h"
#include "package/PackageArchive.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "translation/Translate.h"
#include "log/install_log.h"
#include "engine/base/progress_flags.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// Files up to this size are read whole and handed to the writer threads; larger ones are
// copied block by block on this thread (their memory stays bounded).
constexpr int64_t kHandOverLimit = 256 * 1024;
constexpr int kWriterThreads = 3;
constexpr size_t kWriterBytes = 4 * 1024 * 1024;

std::string Key(const wxString& path)
{
    return std::string(path.utf8_str());
}

// Closes the section on every way out of a pass.
struct SectionCloser {
    archive& reader;
    ~SectionCloser() { reader.CloseSection(); }
};

}  // namespace

CLocalInstallTask::CLocalInstallTask(CInstallerThread& worker)
    : worker_(worker),
      context_(worker.Context()),
      settings_(worker.Context().Settings()),
      target_(localdisk::FolderWithSlash(settings_.local_dir)),
      folder_(target_)
{
}

CLocalInstallTask::~CLocalInstallTask() = default;

bool CLocalInstallTask::Run()
{
    ForgetOtherSettings();
    for (const created_item& item : context_.Log().ItemsOf(kLocalItem)) {
        if (item.done) done_before_.insert(Key(item.path));
    }
    return CountEntries() && AgreedToEarlierInstallation() && WriteEntries();
}

// Files of another installation in the package folder (the target itself without one) are
// written over only with the user's agreement, asked once per installation; our own unfinished
// unpack (items recorded for these settings) is simply continued.
bool CLocalInstallTask::AgreedToEarlierInstallation()
{
    progress_flags& progress = context_.Progress();
    if (progress.clash_accepted || !context_.Log().ItemsOf(kLocalItem).empty() || !HoldsEarlierInstallation())
        return true;
    const wxString& name = settings_.package_folder_name;
    const wxString question =
        name.empty()
            ? Translate("The install folder is not empty.\n") +
                  Translate("Files in the install folder may be overwritten during installation.\n") +
                  Translate("Continue?")
            : wxString::Format(Translate("The folder '%s' already exists.\n"), target_ + name) +
                  Translate("Overwrite the previous installation?");
    context_.Log().Write("Install target clash. Prompting whether to continue.\n");
    if (worker_.AskYesNo(context_.Description().package_name(), question)) {
        progress.clash_accepted = true;
        return true;
    }
    if (worker_.TestDestroy()) return false;  // cancelled while asking: no report
    Fail(
        Translate("The installation was stopped: the install folder holds an earlier installation, and "
                  "installing over it was declined."));
    return false;
}

// Anything in the package folder besides this run's work folder (made by the server test).
bool CLocalInstallTask::HoldsEarlierInstallation() const
{
    wxDir folder;
    wxLogNull quiet;
    const wxString path = target_ + settings_.package_folder_name;
    if (!wxDir::Exists(path) || !folder.Open(path)) return false;
    const wxString work = settings_.work_dir.AfterLast('/');
    wxString entry;
    for (bool more = folder.GetFirst(&entry, wxString(), wxDIR_DEFAULT | wxDIR_NO_FOLLOW); more;
         more = folder.GetNext(&entry)) {
        if (entry != work) return true;
    }
    return false;
}

// Items made for another local folder: on Yes they are deleted (from that folder); either way
// the list forgets them, so they are neither skipped as done nor removed here later.
void CLocalInstallTask::ForgetOtherSettings()
{
    install_log& log = context_.Log();
    if (!log.HasStaleItems(kLocalItem, settings_)) return;
    const wxString question =
        Translate("Settings changed.\n") + Translate("Delete installation files created with previous settings?");
    if (worker_.AskYesNo(context_.Description().package_name(), question)) {
        std::vector<created_item> stale;
        for (const created_item& item : log.ItemsOf(kLocalItem)) {
            if (item.settings->local_dir != settings_.local_dir) stale.push_back(item);
        }
        CLocalItemRemoval(worker_).Delete(stale, nullptr);
    }
    log.ForgetStaleItems(kLocalItem, settings_);
}

std::unique_ptr<archive> CLocalInstallTask::OpenArchive()
{
    // An archive of unknown kind cannot be read: reported like an unreadable one.
    std::unique_ptr<archive> reader = OpenPackageArchive(context_.Sections(), context_.GetArchiveKind());
    if (!reader) {
        context_.Log().Write("Error in archive::OpenSection \n");
        Fail(Translate("Unable to read the package archive."));
        return nullptr;
    }
    return reader;
}

// First pass: totals for the progress figures, and every name checked before anything is
// written, so a hostile archive leaves the disk untouched.
bool CLocalInstallTask::CountEntries()
{
    std::unique_ptr<archive> reader = OpenArchive();
    if (!reader) return false;
    SectionCloser closer{*reader};
    archive_entry entry;
    while (reader->NextEntry(entry)) {
        const wxString name = EntryNameText(entry.name);
        if (!IsContainedPath(name) || !IsContainedPath(MapEntryName(name, settings_.package_folder_name))) {
            Fail(wxString::Format(Translate("The package archive holds an entry that would be written outside "
                                            "the installation folder:\n%s"),
                                  name));
            return false;
        }
        total_bytes_ += entry.size;
        ++entry_count_;
        if (!reader->SkipEntry(entry) || !worker_.KeepGoing()) return false;
    }
    context_.SetArchiveTotal(total_bytes_);
    return true;
}

bool CLocalInstallTask::WriteEntries()
{
    std::unique_ptr<archive> reader = OpenArchive();
    if (!reader) return false;
    SectionCloser closer{*reader};
    file_index_ = 0;
    LocalFileWriters writers(folder_, context_.Log(), kWriterThreads, kWriterBytes);
    writers_ = &writers;
    archive_entry entry;
    bool complete = true;
    while (complete && reader->NextEntry(entry)) complete = WriteEntry(*reader, entry) == Step::Next;
    // Whatever was read is written, also after a cancel or a failure further on, so that every
    // file before the stop is complete and marked done (a failed write ends the rest at once).
    if (!writers.Finish() && complete) {
        ReportWriterFailure();
        complete = false;
    }
    writers_ = nullptr;
    return complete;
}

CLocalInstallTask::Step CLocalInstallTask::WriteEntry(archive& reader, const archive_entry& entry)
{
    const wxString name = EntryNameText(entry.name);
    const wxString mapped = MapEntryName(name, settings_.package_folder_name);
    if (!IsContainedPath(name) || !IsContainedPath(mapped)) {
        Fail(wxString::Format(
            Translate("The package archive holds an entry that would be written outside the installation folder:\n%s"),
            name));
        return Step::Stop;
    }
    if (!mapped.empty()) {
        if (MakeFolders(mapped) == Step::Stop) return Step::Stop;
        if (!mapped.EndsWith("/")) return WriteFile(reader, entry, mapped);
    }
    reader.SkipEntry(entry);
    return Step::Next;
}

CLocalInstallTask::Step CLocalInstallTask::MakeFolders(const wxString& mapped)
{
    for (size_t at = mapped.find('/'); at != wxString::npos; at = mapped.find('/', at + 1)) {
        const wxString prefix = mapped.substr(0, at + 1);
        if (!folders_seen_.insert(Key(prefix)).second) continue;
        const wxString path = target_ + prefix;
        if (done_before_.count(Key(path)) != 0) continue;
        if (!worker_.KeepGoing()) return Step::Stop;
        platform::TreeFailure failure;
        switch (folder_.MakeFolder(prefix, &failure)) {
            case platform::ConfinedFolder::Made::Created: {
                install_log& log = context_.Log();
                log.MarkDone(log.RecordItem(kLocalItem, false, path, settings_, 0));
                break;
            }
            case platform::ConfinedFolder::Made::Exists:
                break;  // not ours: a later removal leaves it in place
            case platform::ConfinedFolder::Made::Failed:
                Fail("The following error occured when creating a package folder:\n" + localdisk::FailureText(failure) +
                         "\n",
                     Translate("The following error occurred when creating a package folder:\n") +
                         localdisk::FailureText(failure) + "\n");
                return Step::Stop;
        }
    }
    return Step::Next;
}

CLocalInstallTask::Step CLocalInstallTask::WriteFile(archive& reader, const archive_entry& entry,
                                                     const wxString& mapped)
{
    const wxString path = target_ + mapped;
    if (done_before_.count(Key(path)) != 0) {
        // Completed by an earlier run: counted, not read again.
        done_bytes_ += entry.size;
        ++file_index_;
        reader.SkipEntry(entry);
        return Step::Next;
    }
    install_log& log = context_.Log();
    const size_t item = log.RecordItem(kLocalItem, true, path, settings_, entry.size);
    const wxString shown = mapped.AfterLast('/');
    if (entry.size <= kHandOverLimit) {
        LocalFileWriters::Job job{mapped, {}, item};
        if (ReadWhole(reader, entry, shown, job.bytes) == Step::Stop) return Step::Stop;
        if (!writers_->Add(std::move(job))) {
            ReportWriterFailure();
            return Step::Stop;
        }
    } else {
        // An earlier entry of this name may still wait for a writer thread; written after this
        // one, it would win.
        if (!writers_->WaitForPath(mapped)) {
            ReportWriterFailure();
            return Step::Stop;
        }
        if (CopyData(reader, entry, mapped, shown) == Step::Stop) return Step::Stop;
        log.MarkDone(item);
    }
    ++file_index_;
    return Step::Next;
}

CLocalInstallTask::Step CLocalInstallTask::ReadWhole(archive& reader, const archive_entry& entry, const wxString& shown,
                                                     std::string& bytes)
{
    bytes.resize(static_cast<size_t>(entry.size));
    entry_reader* data = reader.EntryReader();
    int64_t file_done = 0;
    while (data != nullptr && file_done < entry.size) {
        const size_t got = data->Read(&bytes[static_cast<size_t>(file_done)],
                                      static_cast<size_t>(std::min<int64_t>(entry.size - file_done, kBlockSize)));
        if (got == 0) break;
        file_done += static_cast<int64_t>(got);
        if (ReportRead(entry, got, file_done, shown) == Step::Stop) return Step::Stop;
    }
    return CheckComplete(entry, file_done);
}

// Counts a block read of the current file; Stop when the user cancelled.
CLocalInstallTask::Step CLocalInstallTask::ReportRead(const archive_entry& entry, size_t got, int64_t file_done,
                                                      const wxString& shown)
{
    done_bytes_ += static_cast<int64_t>(got);
    if (!worker_.KeepGoing()) return Step::Stop;
    if (CEngineListener* listener = context_.Listener())
        listener->ReportProgress(STAGE_LOCAL_UNPACK, file_done, done_bytes_, entry.size, total_bytes_, done_bytes_, shown,
                                 file_index_, entry_count_);
    return Step::Next;
}

// A short entry would leave a cut file marked complete: the archive is damaged.
CLocalInstallTask::Step CLocalInstallTask::CheckComplete(const archive_entry& entry, int64_t file_done)
{
    if (file_done == entry.size) return Step::Next;
    Fail(Translate("Unable to read the package archive.") + "\n" + EntryNameText(entry.name));
    return Step::Stop;
}

void CLocalInstallTask::ReportWriterFailure()
{
    FailToWrite(writers_->Error());
}

wxString CLocalInstallTask::WriteFailureText()
{
    return Translate("The following error occurred while trying to write a package file to disk:\n");
}

// The log keeps the line it always had; the user reads it spelled right.
void CLocalInstallTask::FailToWrite(const wxString& cause)
{
    Fail("The following error occured while trying to write a package file to disk:\n" + cause + "\n",
         WriteFailureText() + cause + "\n");
}

CLocalInstallTask::Step CLocalInstallTask::CopyData(archive& reader, const archive_entry& entry,
                                                    const wxString& mapped, const wxString& shown)
{
    wxLogNull quiet;
    wxFile file;
    platform::TreeFailure failure;
    if (!folder_.CreateFile(mapped, &file, &failure)) {
        FailToWrite(localdisk::FailureText(failure));
        return Step::Stop;
    }
    entry_reader* data = reader.EntryReader();
    block_.resize(kBlockSize);
    int64_t file_done = 0;
    while (data != nullptr && file_done < entry.size) {
        const size_t got = data->Read(block_.data(), block_.size());
        if (got == 0) break;
        if (file.Write(block_.data(), got) != got) {
            FailToWrite(localdisk::ErrorText(errno != 0 ? errno : ENOSPC));
            return Step::Stop;
        }
        file_done += static_cast<int64_t>(got);
        if (ReportRead(entry, got, file_done, shown) == Step::Stop) return Step::Stop;
    }
    if (CheckComplete(entry, file_done) == Step::Stop) return Step::Stop;
    if (!file.Close()) {
        FailToWrite(localdisk::ErrorText(errno));
        return Step::Stop;
    }
    return Step::Next;
}

void CLocalInstallTask::Fail(const wxString& text) { Fail(text, text); }

void CLocalInstallTask::Fail(const wxString& logged, const wxString& shown)
{
    context_.Log().Write(logged.EndsWith("\n") ? logged : logged + "\n");
    if (CEngineListener* listener = context_.Listener()) listener->ReportError(ERROR_LOCAL_INSTALL, shown, false, false, kNoExtra);
}
