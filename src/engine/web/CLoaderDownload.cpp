/*
 * Fetches the Loader archive from one host in two requests, an info request that announces the
 * size and a download that must match it exactly, saves it to a temporary folder and unpacks it
 * below the local installation folder. The archive is read twice: CheckNames refuses it when any
 * entry name leaves the target, and only then does ForEachEntry hand each entry to its visitor.
 * The temporary folder and archive live as long as the object and the destructor removes both, so
 * Download and UnpackLocally must run on the same object.
 */
#include "engine/web/CLoaderDownload.h"

#include "engine/web/HelperRequests.h"
#include "package/ArchiveEntryPath.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/LoaderHosts.h"
#include "engine/local/LocalDisk.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "package/tar_archive.h"
#include "platform/ConfinedFolder.h"
#include "platform/SafeFile.h"
#include "platform/TempFiles.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"
#include "engine/base/CTransferProgress.h"
#include "log/install_log.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <curl/curl.h>

#include <string>
#include <vector>

CLoaderDownload::CLoaderDownload(CInstallerThread& worker, const install_settings& settings,
                                 const server_capabilities& caps)
    : worker_(worker), context_(worker.Context()), settings_(settings), caps_(caps)
{
}

CLoaderDownload::~CLoaderDownload()
{
    // Nothing to remove when SaveArchive never made the folder.
    if (folder_.empty()) return;
    if (wxFileExists(archive_path_)) wxRemoveFile(archive_path_);
    wxRmdir(folder_);
}

wxString CLoaderDownload::Query(const server_capabilities& caps)
{
    // attempt is sent as 0 and ts as 1 or 0 from the thread-safe flag; uname and the PHP version
    // are URL-encoded.
    return wxString::Format("uname=%s&php=%s&ts=%i&gzip=1&attempt=%i", EncodeQueryValue(caps.uname),
                            EncodeQueryValue(caps.php_version_text), caps.thread_safe ? 1 : 0, 0);
}

bool CLoaderDownload::Download(const wxString& host, wxString* error)
{
    ReportStageTo(context_, STAGE_LOADER_DOWNLOAD);
    const wxString base = LoaderHostBase(host) + "/loader-controller-3.php?cmd=";
    const wxString info_url = base + "info&" + Query(caps_);
    CCurlClient client;
    BoundHelperRequests(client, settings_, &worker_);
    client.SetCertificateAuthorities(LoaderHosts::FromEnvironment().ca_file);
    std::string info;
    const int info_result = client.GetURL(info_url, info, true);
    // The info answer must be exactly 300 bytes; on a transport error the bytes received so far
    // are searched for the not-available marker instead.
    if (info_result != CURLE_OK || info.size() != 300) {
        if (info_result != CURLE_OK) info = client.GetReceivedData();
        if (info.find("LOADERS NOT AVAILABLE") != std::string::npos)
            *error = wxString::Format(
                Translate("Unable to locate Loaders compatible with the \n%s server configuration.\n"), caps_.os_name);
        else
            *error = Translate("Error downloading Loaders from:\n") + StripCredentials(info_url) + "\n" +
                     Translate("Response:\n\n") + wxString::FromUTF8(info.c_str()) + "\n\n";
        return false;
    }
    std::string::size_type digits = 0;
    while (digits < info.size() && info[digits] >= '0' && info[digits] <= '9') ++digits;
    // The size is the leading decimal digits before a colon, at most 18 so stoll cannot overflow;
    // for example 48213:… gives 48213. A malformed header fails with an empty error, which
    // Transfer then reports with its generic download text.
    if (digits == 0 || digits > 18 || info[digits] != ':') {
        error->clear();
        return false;
    }
    const long long size = std::stoll(info.substr(0, digits));
    CTransferProgress& progress = context_.LoaderProgress();
    // The progress counts this download alone: its total is the announced size, and the offset and
    // rate base start at zero.
    progress.SetDownloadMode(true);
    progress.SetOverallTotal(size);
    progress.SetBaseOffset(0);
    progress.SetRateBase(0);
    const wxString dl_url = base + "dl&" + Query(caps_);
    std::string data;
    const int result = client.GetURLWithProgress(dl_url, &progress, data, false);
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        *error = "CURLE_ABORTED_BY_CALLBACK";
        return false;
    }
    if (result != CURLE_OK) {
        *error = Translate("Error downloading Loaders from:\n") + StripCredentials(dl_url) + "\n" +
                 client.GetErrorText() + "\n";
        return false;
    }
    // A short or padded archive is not the one the host described: nothing of it is installed.
    if (static_cast<long long>(data.size()) != size) {
        context_.Log().Write(wxString::Format("Loader archive of %llu bytes refused: the host announced %lld.\n",
                                            static_cast<unsigned long long>(data.size()), size));
        *error = wxString::Format(Translate("The Loader archive from %s has %llu bytes, but the download host "
                                            "announced %lld bytes.\nIt was not installed.\n"),
                                  StripCredentials(LoaderHostBase(host)),
                                  static_cast<unsigned long long>(data.size()), size);
        return false;
    }
    return SaveArchive(data, error);
}

bool CLoaderDownload::SaveArchive(const std::string& data, wxString* error)
{
    // The temporary folder is made once per object and reused; an existing archive in it is
    // removed before the new one is created.
    if (folder_.empty()) folder_ = platform::CreateTempFolder("tarnwick-loaders-");
    wxFile file;
    if (!folder_.empty()) {
        archive_path_ = folder_ + "/quorvex-loaders.tar.gz";
        if (wxFileExists(archive_path_)) wxRemoveFile(archive_path_);
    }
    // A short write counts as a failure, like a missing folder or a file that could not be
    // created.
    if (folder_.empty() || !platform::CreateFileNoFollow(archive_path_, &file) ||
        file.Write(data.data(), data.size()) != data.size()) {
        *error = Translate("Unable to create temporary file for Loaders.\n");
        return false;
    }
    return true;
}

bool CLoaderDownload::ForEachEntry(const std::function<bool(const archive_entry&, archive&)>& visit,
                                   wxString* error)
{
    // Names are checked in a separate full pass first, so no entry is written when any later one
    // would be refused.
    if (!CheckNames(error)) return false;
    tar_archive reader;
    const wxULongLong size = wxFileName::GetSize(archive_path_);
    if (size == wxInvalidSize || !reader.OpenSection(archive_path_, 0, static_cast<int32_t>(size.GetLo()))) {
        *error = Translate("Unable to open the Loader archive.");
        return false;
    }
    archive_entry entry;
    while (reader.NextEntry(entry)) {
        // A visitor returning false stops the walk and closes the archive; the error text stays as
        // the visitor set it.
        if (!visit(entry, reader)) {
            reader.CloseSection();
            return false;
        }
    }
    reader.CloseSection();
    return true;
}

bool CLoaderDownload::CheckNames(wxString* error)
{
    tar_archive reader;
    const wxULongLong size = wxFileName::GetSize(archive_path_);
    if (archive_path_.empty() || size == wxInvalidSize ||
        !reader.OpenSection(archive_path_, 0, static_cast<int32_t>(size.GetLo()))) {
        *error = Translate("Unable to open the Loader archive.");
        return false;
    }
    archive_entry entry;
    bool safe = true;
    // The loop stops at the first name outside the folder, so the log names that entry.
    while (safe && reader.NextEntry(entry)) {
        safe = IsContainedPath(EntryNameText(entry.name));
        if (safe) reader.SkipEntry(entry);
    }
    reader.CloseSection();
    if (!safe) {
        context_.Log().Write("Refused Loader archive entry outside the package folder: " + EntryNameText(entry.name) + "\n");
        *error = Translate("The Loader archive holds a file outside the Loader folder.");
    }
    return safe;
}

int64_t CLoaderDownload::EntriesSize(wxString* error)
{
    int64_t total = 0;
    // Sums the declared sizes of all entries while skipping their data; -1 when the archive cannot
    // be read or holds a refused name.
    const bool read = ForEachEntry(
        [&total](const archive_entry& entry, archive& reader) {
            total += entry.size;
            return reader.SkipEntry(entry);
        },
        error);
    return read ? total : -1;
}

bool CLoaderDownload::UnpackLocally(wxString* error)
{
    // Written below the local folder without following a link that stands there.
    const platform::ConfinedFolder target(localdisk::FolderWithSlash(settings_.local_dir));
    const wxString base =
        settings_.package_folder_name.empty() ? wxString() : settings_.package_folder_name + "/";
    return ForEachEntry(
        [&](const archive_entry& entry, archive& reader) {
            const wxString name = EntryNameText(entry.name);
            platform::TreeFailure failure;
            // A name ending in a slash is a folder: an existing folder, or one that failed for a
            // reason other than a link, is passed over; only a link in the way ends the unpack.
            if (name.EndsWith("/")) {
                if (target.MakeFolder(base + name, &failure) != platform::ConfinedFolder::Made::Failed ||
                    failure.link.empty())
                    return reader.SkipEntry(entry);
                *error = Translate("Unable to write Loader to disk.\n\n") + localdisk::FailureText(failure);
                return false;
            }
            wxFile file;
            // The link detail is added only when a link caused the failure.
            if (!target.CreateFile(base + name, &file, &failure)) {
                *error = Translate("Unable to write Loader to disk.\n\n");
                if (!failure.link.empty()) *error += localdisk::FailureText(failure);
                return false;
            }
            std::vector<char> buffer(8192);
            entry_reader* data = reader.EntryReader();
            // Copies in 8192-byte blocks until Read returns 0; an entry without a reader leaves an
            // empty file and still succeeds.
            for (std::size_t got; data != nullptr && (got = data->Read(buffer.data(), buffer.size())) > 0;) {
                if (file.Write(buffer.data(), got) != got) {
                    *error = Translate("Unable to write Loader to disk.\n\n");
                    return false;
                }
            }
            return true;
        },
        error);
}
