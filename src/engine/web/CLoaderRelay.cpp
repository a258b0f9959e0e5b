/*
 * Runs the client relay. When an earlier server-to-server attempt set the alternative_loader flag,
 * it first asks the setup script to empty the Loader folder. CLoaderDownload then fetches the
 * archive to this machine, and ForEachEntry drives one FTP upload per entry. CTransferProgress
 * moves forward only as whole entries finish. Files that reach the server, even those cut short by
 * a cancel, are recorded in the context's created files.
 */
#include "engine/web/CLoaderRelay.h"

#include "engine/web/HelperRequests.h"
#include "package/ArchiveEntryPath.h"
#include "engine/base/CInstallerThread.h"
#include "engine/web/CLoaderDownload.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/ScriptAnswer.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "ftp/UploadSource.h"
#include "package/archive.h"
#include "translation/Translate.h"
#include "engine/base/CTransferProgress.h"
#include "engine/base/created_paths.h"
#include "engine/base/progress_flags.h"
#include "log/install_log.h"

#include <curl/curl.h>

namespace {

// Hands the current archive entry's data to the client's upload.
class EntrySource : public CUploadSource {
public:
    explicit EntrySource(entry_reader* reader) : reader_(reader) {}
    std::int64_t BytesRead() override { return read_; }
    // size * count is passed on as one byte count. A null reader answers 0, which ends the upload
    // as if the entry were empty.
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        if (reader_ == nullptr) return 0;
        const std::size_t got = reader_->Read(buffer, size * count);
        read_ += static_cast<std::int64_t>(got);
        return got;
    }

private:
    entry_reader* reader_;
    std::int64_t read_ = 0;
};

}  // namespace

CLoaderRelay::CLoaderRelay(CInstallerThread& worker, const install_settings& settings, const server_capabilities& caps)
    : worker_(worker), context_(worker.Context()), settings_(settings), caps_(caps)
{
}

void CLoaderRelay::EmptyLoaderFolder()
{
    CCurlClient client;
    BoundHelperRequests(client, settings_, &worker_);
    std::string answer;
    client.GetURL(settings_.SetupScriptUrl() + "?cmd=empty-loaders-dir", answer, true);
    context_.Log().Write("Deleting old loaders... response:" + LogAnswer(answer) + "\n");
    // The answer is only logged. Clearing the flag keeps a later run from emptying the folder
    // again.
    context_.Progress().alternative_loader = false;
}

bool CLoaderRelay::Run(const wxString& host, wxString* error)
{
    if (context_.Progress().alternative_loader) EmptyLoaderFolder();
    CLoaderDownload download(worker_, settings_, caps_);
    if (!download.Download(host, error)) return false;

    ReportStageTo(context_, STAGE_LOADER_UPLOAD);
    CTransferProgress& progress = context_.LoaderProgress();
    progress.SetDownloadMode(false);
    // A negative total can come with *error still empty; in that case a generic text fills it.
    const int64_t total = download.EntriesSize(error);
    if (total < 0) {
        if (error->empty()) *error = Translate("Unable to open Loaders temporary file for reading.\n");
        return false;
    }
    progress.SetOverallTotal(total);
    progress.SetBaseOffset(0);
    progress.SetRateBase(0);

    // With package folder "pkg", every entry goes to the login folder URL + "pkg/" + entry name.
    // An empty folder name adds no slash.
    const wxString folder = settings_.package_folder_name.empty() ? wxString() : settings_.package_folder_name + "/";
    const wxString upload_base = settings_.FtpLoginDirUrl() + folder;
    CCurlClient client;
    int64_t sent = 0;
    return download.ForEachEntry(
        [&](const archive_entry& entry, archive& reader) {
            const wxString name = EntryNameText(entry.name);
            // A directory entry such as "lib/" becomes a remote mkdir of "lib". Its data is
            // skipped so that the reader moves on to the next entry.
            if (name.EndsWith("/")) {
                client.FTPMkDir(upload_base, name.BeforeLast('/'), false);
                return reader.SkipEntry(entry);
            }
            client.SetProgressInfo(1, 1, name);
            // An old copy is deleted first. The result is not checked, so a file that is not there
            // does not stop the upload.
            client.FTPDelete(upload_base, name, false);
            EntrySource source(reader.EntryReader());
            const int result = client.PutFile(upload_base + name, &source, &progress, entry.size, false);
            // A cancelled upload may have left part of the file on the server, so it is recorded
            // as well before the cancel is reported.
            if (result == CURLE_OK || result == CURLE_ABORTED_BY_CALLBACK)
                context_.CreatedFiles().Add(settings_, folder + name, false);
            if (result == CURLE_ABORTED_BY_CALLBACK) {
                *error = "CURLE_ABORTED_BY_CALLBACK";
                return false;
            }
            if (result != CURLE_OK) {
                *error = Translate("An error occured while uploading the Loaders to the server:\n") +
                         client.GetErrorText();
                return false;
            }
            // Both offsets move by the archive's entry size, not by the bytes counted by
            // EntrySource. After entries of 100 and 50 bytes, both stand at 150.
            sent += entry.size;
            progress.SetBaseOffset(sent);
            progress.SetRateBase(sent);
            return true;
        },
        error);
}
