/*
 * Uploads the package's archive to the FTP server and then sets permissions. Run checks the
 * archive kind. Upload forgets or removes the files of another account, then reads the archive
 * once to build the pool's work list and a second time to feed the transfer; it keeps that list in
 * work_list_. SetPermissions runs the pool over the same list, so it depends on Upload having run
 * first, and Run keeps that order. Failures are written to the log and reported to the installer's
 * listener.
 */
#include "engine/UploadTask.h"

#include "engine/CInstaller.h"
#include "engine/CInstallerThread.h"
#include "engine/EngineCodes.h"
#include "engine/FTPRemoval.h"
#include "engine/PoolJob.h"
#include "engine/PoolProgress.h"
#include "engine/TaskReports.h"
#include "ftp/FTPThreadPool.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"
#include "translation/Translate.h"

namespace {

// Closes the section on every way out.
struct SectionCloser {
    archive& reader;
    ~SectionCloser() { reader.CloseSection(); }
};

}  // namespace

CUploadTask::CUploadTask(CInstallerThread& worker)
    : worker_(worker), owner_(worker.Owner()), settings_(worker.Owner().TakeSettings())
{
}

bool CUploadTask::Run()
{
    owner_.Log().Write("Upload Package\n");
    LogFigures();
    switch (owner_.GetArchiveKind()) {
        case ArchiveZip:
            owner_.Log().Write("Upload Package :: Zip Compression - will upload uncompressed\n");
            break;
        case ArchiveTarGzip:
            owner_.Log().Write("Upload Package :: GZip Compression\n");
            break;
        default:
            // Archive kinds other than zip and tar-gzip count as success with nothing uploaded.
            return true;  // nothing that could be read: nothing to upload
    }
    if (!Upload()) return false;
    // A stop after a finished upload skips the permissions and fails the task.
    if (!worker_.KeepGoing()) return false;
    // Where the server's chmod does not work, permissions are skipped and the upload alone decides
    // the result.
    return !owner_.Capabilities().chmod_works || SetPermissions();
}

// For the log only: nothing depends on these figures.
void CUploadTask::LogFigures()
{
    const package_description& description = owner_.Description();
    const int files = description.item_count();
    // Integer division, with an empty package giving 0 instead of dividing by zero. Example: 10
    // files totalling 300000 bytes average 30000, which is above 20480, so the size is logged as
    // large.
    const int average = files != 0 ? description.byte_count() / files : 0;
    owner_.Log().Write(wxString::Format("upload_as_archive: %i\n", description.upload_as_archive() ? 1 : 0));
    owner_.Log().Write(wxString::Format(average > 20480 ? "Average size: %i: large.\n" : "Average size: %i: small.\n",
                                        average));
}

// Files of another FTP account: on Yes they are removed from that account; either way the list
// forgets them. Only those: files of the present account stay recorded, so that they are still
// skipped as done.
void CUploadTask::ForgetOtherSettings()
{
    install_log& log = owner_.Log();
    // Nothing is asked when every recorded remote item uses the present account.
    if (!log.HasStaleItems(kRemoteItem, settings_)) return;
    if (worker_.AskYesNo(owner_.Description().package_name(),
                         Translate("Settings changed.\nDelete installation files created with previous settings?"))) {
        std::vector<created_item> stale;
        for (const created_item& item : log.ItemsOf(kRemoteItem)) {
            const install_settings& then = item.settings;
            // The same five fields as FTPRemoval's account test are compared; any difference marks
            // the item stale.
            if (then.ftp_host != settings_.ftp_host || then.ftp_user != settings_.ftp_user ||
                then.ftp_password != settings_.ftp_password || then.ftp_dir != settings_.ftp_dir ||
                then.ftp_port != settings_.ftp_port)
                stale.push_back(item);
        }
        // The removal shows no per-item progress here because its listener is null; it also
        // rewrites the remote item list itself.
        CFTPRemoval(worker_).RemoveItems(stale, nullptr);
    }
    // This also runs on No, so stale items are forgotten even when their files stay on the other
    // server.
    log.ForgetStaleItems(kRemoteItem, settings_);
}

std::unique_ptr<archive> CUploadTask::OpenArchive()
{
    std::unique_ptr<archive> reader;
    // Any kind other than zip is read as tar; Run only gets this far for zip or tar-gzip.
    if (owner_.GetArchiveKind() == ArchiveZip) reader = std::make_unique<zip_archive>();
    else reader = std::make_unique<tar_archive>();
    const section_table& table = owner_.Sections();
    // Only the package's archive section is opened, found by its offset and size inside the
    // package file.
    if (reader->OpenSection(table.path, table.archive_offset, table.archive_size)) return reader;
    const wxString text = wxString::Format(Translate("Unable to open package.\nFile: %s\nPosition: %i\nSize: %i"),
                                           table.path, table.archive_offset, table.archive_size);
    owner_.Log().Write("Error uploading package : " + text + "\n");
    // Reported without a bug-report offer; the caller just returns false.
    ReportErrorTo(owner_, ERROR_UPLOAD, text, false);
    return nullptr;
}

bool CUploadTask::Upload()
{
    // This runs before anything is read, so the later skip-as-done checks see only the present
    // account's items.
    ForgetOtherSettings();
    if (!worker_.KeepGoing()) return false;
    const package_description& description = owner_.Description();
    // Progress goes to the installer's upload progress record and not to a listener.
    CPoolProgress progress(&owner_.UploadProgress(), nullptr);
    CPoolFailureReport failures(owner_.Listener());
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), owner_.Capabilities(),
                        &owner_.UploadProgress(), &failures, owner_.Log(), settings_.package_folder_name);
    pool.SetUploadTotals(&progress);
    {
        // First pass: this reader is used only to list the archive, and it and its section close
        // at the end of this block, before the data reader opens.
        std::unique_ptr<archive> list = OpenArchive();
        if (!list) return false;
        SectionCloser closer{*list};
        if (!pool.BuildWorkList(settings_, *list)) {
            Fail(pool.ErrorText());
            return false;
        }
        // Kept for SetPermissions, which later runs over the same list.
        pool.CopyWorkList(work_list_);
    }
    std::unique_ptr<archive> data = OpenArchive();
    if (!data) return false;
    SectionCloser closer{*data};
    pool.SetArchiveReader(data.get());
    owner_.SetArchiveTotal(pool.GetTotalBytes());
    // The file count stored here is the total that SetPermissions later hands to its pool.
    owner_.SetStoredFileCount(pool.GetFileCount());
    owner_.UploadProgress().SetOverallTotal(pool.GetTotalBytes());
    // When the server cannot overwrite and the target is already in use, each file is deleted
    // before it is uploaded.
    const bool delete_first = !owner_.Capabilities().can_overwrite && owner_.TargetInUse();
    return CPoolJob::Run(worker_, pool, [&] {
        return pool.RunUpload(owner_.Connections(), settings_, kRemoteItem, delete_first);
    });
}

bool CUploadTask::SetPermissions()
{
    owner_.Log().Write("Setting package permissions\n");
    ReportStageTo(owner_, STAGE_PERMISSIONS);
    const package_description& description = owner_.Description();
    CPoolProgress progress(nullptr, owner_.Listener());
    CPoolFailureReport failures(owner_.Listener());
    CFTPThreadPool pool(description.use_server_perms(), description.one_pass_permissions(), owner_.Capabilities(),
                        nullptr, &failures, owner_.Log(), settings_.package_folder_name);
    pool.SetItemListener(&progress);
    // The totals for item progress are the archive size and the file count recorded during Upload.
    pool.SetTotals(owner_.Sections().archive_size, owner_.StoredFileCount());
    return CPoolJob::Run(worker_, pool, [&] {
        return pool.RunItems(owner_.Connections(), work_list_, CFTPThreadPool::ModePermissions);
    });
}

void CUploadTask::Fail(const wxString& text)
{
    owner_.Log().Write("Error uploading package : " + text + "\n");
    ReportErrorTo(owner_, ERROR_UPLOAD, text, false);
}
