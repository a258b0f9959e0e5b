/*
 * Uploads the package's files to the FTP target and then sets their permissions. Run logs some
 * figures and checks the archive kind, then calls Upload. Upload forgets items recorded under
 * other FTP settings, builds the work list from one pass over the archive, and lets CArchiveUpload
 * decide whether the server unpacks part of it first; a CFTPThreadPool then sends the rest from a
 * freshly opened archive. The finished work list moves into work_list_, which SetPermissions
 * consumes, so permissions rely on Upload having filled it. SectionCloser closes each opened
 * archive section on every way out.
 */
#include "engine/remote/UploadTask.h"

#include "engine/remote/ArchiveUpload.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/remote/PoolJob.h"
#include "engine/remote/PoolProgress.h"
#include "engine/base/TaskReports.h"
#include "ftp/FTPThreadPool.h"
#include "package/PackageArchive.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "translation/Translate.h"
#include "engine/base/CTransferProgress.h"
#include "log/install_log.h"

namespace {

// Closes the section on every way out.
struct SectionCloser {
    // Declared after the unique_ptr it refers to, so it is destroyed first and the section closes
    // while the archive still exists.
    archive& reader;
    ~SectionCloser() { reader.CloseSection(); }
};

}  // namespace

CUploadTask::CUploadTask(CInstallerThread& worker)
    : worker_(worker), context_(worker.Context()), settings_(worker.Context().Settings())
{
}

bool CUploadTask::Run()
{
    context_.Log().Write("Upload Package\n");
    LogFigures();
    switch (context_.GetArchiveKind()) {
        case ArchiveZip:
            context_.Log().Write("Upload Package :: Zip Compression - will upload uncompressed\n");
            break;
        case ArchiveTarGzip:
            context_.Log().Write("Upload Package :: GZip Compression\n");
            break;
        default:
            return true;  // nothing that could be read: nothing to upload
    }
    if (!Upload()) return false;
    // A cancel after the upload skips the permissions, and a server where chmod does not work
    // counts as done without them.
    if (!worker_.KeepGoing()) return false;
    return !context_.Capabilities().chmod_works || SetPermissions();
}

// For the log only: nothing depends on these figures.
void CUploadTask::LogFigures()
{
    const package_description& description = context_.Description();
    const int files = description.item_count();
    // Example: 10 files of 300000 bytes in all average 30000, above 20480, so "large". No files
    // gives 0 rather than a division by zero.
    const int average = files != 0 ? description.byte_count() / files : 0;
    context_.Log().Write(wxString::Format("upload_as_archive: %i\n", description.upload_as_archive() ? 1 : 0));
    context_.Log().Write(wxString::Format(average > 20480 ? "Average size: %i: large.\n" : "Average size: %i: small.\n",
                                        average));
}

// Files of another FTP account: on Yes they are removed from that account; either way the list
// forgets them. Only those: files of the present account stay recorded, so that they are still
// skipped as done.
void CUploadTask::ForgetOtherSettings()
{
    install_log& log = context_.Log();
    // Nothing recorded under other settings means no question is asked.
    if (!log.HasStaleItems(kRemoteItem, settings_)) return;
    if (worker_.AskYesNo(context_.Description().package_name(),
                         Translate("Settings changed.\nDelete installation files created with previous settings?"))) {
        std::vector<created_item> stale;
        for (const created_item& item : log.ItemsOf(kRemoteItem)) {
            const install_settings& then = item.settings;
            // Any difference in host, user, password, folder or port makes an item stale; items
            // differing only in other settings stay.
            if (then.ftp_host != settings_.ftp_host || then.ftp_user != settings_.ftp_user ||
                then.ftp_password != settings_.ftp_password || then.ftp_dir != settings_.ftp_dir ||
                then.ftp_port != settings_.ftp_port)
                stale.push_back(item);
        }
        CFTPRemoval(worker_).RemoveItems(stale, nullptr);
    }
    // Runs on No as well, so refused items are forgotten without being removed.
    log.ForgetStaleItems(kRemoteItem, settings_);
}

std::unique_ptr<archive> CUploadTask::OpenArchive()
{
    const section_table& table = context_.Sections();
    std::unique_ptr<archive> reader = OpenPackageArchive(table, context_.GetArchiveKind());
    if (reader) return reader;
    // The log keeps the English message, the user reads its translation.
    const char* const message = wxTRANSLATE("Unable to open package.\nFile: %s\nPosition: %i\nSize: %i");
    context_.Log().Write("Error uploading package : " +
                         wxString::Format(message, table.path, table.archive_offset, table.archive_size) + "\n");
    ReportErrorTo(context_, ERROR_UPLOAD,
                  wxString::Format(Translate(message), table.path, table.archive_offset, table.archive_size), false);
    return nullptr;
}

bool CUploadTask::Upload()
{
    // Runs before the work list is built, so items it forgets cannot be skipped as done.
    ForgetOtherSettings();
    if (!worker_.KeepGoing()) return false;
    const package_description& description = context_.Description();
    // Byte progress goes to the upload progress only; the permission job reports to the listener
    // instead.
    CPoolProgress progress(&context_.UploadProgress(), nullptr);
    CPoolFailureReport failures(context_.Listener());
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), context_.Capabilities(),
                        &context_.UploadProgress(), &failures, context_.Log(), settings_.package_folder_name);
    pool.SetUploadTotals(&progress);
    {
        // The listing pass has its own scope, so this section is closed before the archive is
        // opened again below.
        std::unique_ptr<archive> list = OpenArchive();
        if (!list) return false;
        SectionCloser closer{*list};
        if (!pool.BuildWorkList(settings_, *list)) {
            Fail(pool.ErrorText());
            return false;
        }
    }
    // SetPermissions later reads the stored file count as its item total.
    context_.SetArchiveTotal(pool.GetTotalBytes());
    context_.SetStoredFileCount(pool.GetFileCount());
    CArchiveUpload archive_mode(worker_, settings_);
    std::vector<FTPWorkItem> items;
    // A copy, so that archive mode can mark items without taking the pool's own list.
    pool.CopyWorkList(items);
    const bool unpack_first = archive_mode.Choose(items);
    if (!worker_.KeepGoing()) return false;
    // A request the helper left unanswered ends the upload as a failure whatever Choose returned,
    // instead of falling back to sending files one by one.
    if (!archive_mode.Unanswered().empty()) {
        Fail(archive_mode.Unanswered());
        return false;
    }
    if (unpack_first) {
        // What the server unpacked and the check confirmed is done; the pool sends the rest.
        std::unique_ptr<archive> sums = OpenArchive();
        if (!sums) return false;
        SectionCloser closer{*sums};
        if (!archive_mode.Unpack(items, *sums)) return false;
        if (!archive_mode.Unanswered().empty()) {
            Fail(archive_mode.Unanswered());
            return false;
        }
        // Even when the pool never runs, its work list still moves to work_list_ for the
        // permission job.
        if (archive_mode.Complete()) {
            // Nothing left for the pool: no need to walk the archive and the folders again.
            context_.UploadProgress().SetOverallTotal(pool.GetTotalBytes());
            pool.TakeWorkList(work_list_);
            return true;
        }
    }
    // The pool reads file data from this reader, and the closer keeps it open until RunUpload has
    // returned.
    std::unique_ptr<archive> data = OpenArchive();
    if (!data) return false;
    SectionCloser closer{*data};
    pool.SetArchiveReader(data.get());
    context_.UploadProgress().SetOverallTotal(pool.GetTotalBytes());
    // Files are deleted before upload only when the server cannot overwrite them and the target is
    // in use.
    const bool delete_first = !context_.Capabilities().can_overwrite && context_.TargetInUse();
    const bool uploaded = CPoolJob::Run(worker_, pool, [&] {
        return pool.RunUpload(context_.Connections(), settings_, kRemoteItem, delete_first);
    });
    // The permission job goes over the same items.
    pool.TakeWorkList(work_list_);
    return uploaded;
}

bool CUploadTask::SetPermissions()
{
    context_.Log().Write("Setting package permissions\n");
    ReportStageTo(context_, STAGE_PERMISSIONS);
    const package_description& description = context_.Description();
    CPoolProgress progress(nullptr, context_.Listener());
    CPoolFailureReport failures(context_.Listener());
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), context_.Capabilities(),
                        nullptr, &failures, context_.Log(), settings_.package_folder_name);
    pool.SetItemListener(&progress);
    // The totals come from the package section and from the file count stored by Upload.
    pool.SetTotals(context_.Sections().archive_size, context_.StoredFileCount());
    return CPoolJob::Run(worker_, pool, [&] {
        // work_list_ is moved out, so a second call would find it empty.
        return pool.RunItems(context_.Connections(), std::move(work_list_), CFTPThreadPool::ModePermissions);
    });
}

void CUploadTask::Fail(const wxString& text)
{
    context_.Log().Write("Error uploading package : " + text + "\n");
    ReportErrorTo(context_, ERROR_UPLOAD, text, false);
}
