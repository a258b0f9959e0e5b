#include "ftp/FTPThread.h"

#include "package/ArchiveEntryPath.h"
#include "ftp/ArchiveFileSource.h"
#include "ftp/FTPThreadPool.h"
#include "ftp/MemoryUploadSource.h"
#include "ftp/URLPath.h"
#include "ftp/DefaultPermissions.h"
#include "platform/LogEscaping.h"
#include "translation/Translate.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

// Files up to this size are read in one go: the next connection is woken before the transfer.
constexpr int32_t kLargeFile = 16383;
// At most this many small files of one folder follow a file in its turn. Every connection that
// comes to a folder changes into it (a round trip), so a run saves one per file; longer runs
// would leave the others idle at the end of the list.
constexpr size_t kMaxFollowers = 5;

// The server's reply line without its line end, so that each log part ends in exactly one "\n".
wxString LastLine(const CCurlClient& client)
{
    wxString line = client.GetLastFTPResponse();
    line.Trim();
    return line;
}

}  // namespace

CFTPThread::CFTPThread(CFTPThreadPool& pool, int index, int mode, bool delete_first)
    : wxThread(wxTHREAD_JOINABLE), pool_(pool), index_(index), mode_(mode), delete_first_(delete_first)
{
}

const wxString& CFTPThread::BaseURL(const FTPWorkItem& item)
{
    if (base_url_.empty() || &base_account_.get() != &item.settings.get()) {
        base_account_ = item.settings;
        base_url_ = item.settings->FtpLoginDirUrl();
    }
    return base_url_;
}

// ---------------------------------------------------------------------------------------------
// The read token

bool CFTPThread::WaitToken()
{
    return pool_.WaitToken(file_number_);
}

// ---------------------------------------------------------------------------------------------
// Progress of this thread's own transfers

bool CFTPThread::OnProgress(double download_total, double downloaded, double upload_total, double uploaded,
                            const wxString& path, int item, int count)
{
    if (pool_.Stopped() || !pool_.PassGate() || pool_.Stopped()) return true;
    if (!pool_.IsReporter(*this)) return false;
    return pool_.ForwardProgress(download_total, downloaded, upload_total, uploaded, path, item, count);
}

void CFTPThread::OnTransferDone(int result)
{
    if (pool_.IsReporter(*this)) pool_.ForwardDone(result);
}

void CFTPThread::OnTransferStage(int stage)
{
    if (pool_.IsReporter(*this)) pool_.ForwardStage(stage);
}

// ---------------------------------------------------------------------------------------------
// Entry

wxThread::ExitCode CFTPThread::Entry()
{
    if (!client_.OpenHandle()) {
        pool_.LogLine("Error in CFTPThread::Entry: unable to create a connection handle\n");
        pool_.ReportFailure(mode_ == CFTPThreadPool::ModeUpload || mode_ == CFTPThreadPool::ModeRemove ? POOL_FAILED_TRANSFER : POOL_FAILED_PERMISSIONS,
                            CURLE_FAILED_INIT, wxString());
        return nullptr;
    }
    switch (mode_) {
        case CFTPThreadPool::ModeUpload:
            RunUpload();
            break;
        case CFTPThreadPool::ModeRemove:
            RemoveItems();
            break;
        default:
            ChangePermissions();
            break;
    }
    // Whether this connection was encrypted (and, the first time in the run, how).
    if (client_.GetTls().UsedTls() || !client_.GetLastFTPResponse().empty())
        pool_.LogLine(TlsLogLine(client_.GetTls(), wxString::Format("FTP connection %d", index_ + 1)));
    client_.CloseHandle();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The upload job

void CFTPThread::RunUpload()
{
    if (!LogIn()) return;
    // Hibernate until a connection has taken its file and left a turn; then take ours.
    while (pool_.WaitTurn()) {
        if (UploadNextItems() == Step::End) return;
    }
}

// A login is several round trips: every connection makes it at once, instead of one after the
// other as the turns reach them.
bool CFTPThread::LogIn()
{
    const int result = client_.FTPChDir(pool_.LoginDirUrl(), wxString(), true);
    if (result == CURLE_OK) return true;
    if (!pool_.Stopped()) Fail("Connect ", wxString(), result, false);
    return false;
}

// A folder item is noted and the next item taken without hibernating; a file ends the turn. The
// turn goes on before this connection makes its folders (or waits for one that another makes),
// so the next connection need not wait for our MKDs unless its file lies in one of them.
CFTPThread::Step CFTPThread::UploadNextItems()
{
    for (;;) {
        FTPWorkItem item;
        int number = 0;
        if (!pool_.TakeItem(item, number)) {
            // The last items of the list may be (empty) folders: they are made still.
            MakeFolders(pool_.LoginDirUrl(), wxString());
            return Step::End;
        }
        const wxString path = item.Path();
        if (!IsContainedPath(path)) {
            Fail("PutFile ", path, CURLE_BAD_FUNCTION_ARGUMENT, false);
            return Step::End;
        }
        if (item.IsFolder()) {
            folder_items_.push_back(path);
            continue;
        }
        file_number_ = number;
        const bool uploaded = pool_.IsUploaded(path);
        // A small file gives no time to hand over later, and neither does one that the link reads
        // within about a second: the next connection starts on its item now. Granting the turn
        // only once the first data flows would leave every connection idle for the whole set-up
        // of this file's STOR (several round trips). A file that takes long to read still grants
        // it near its end, so that no connection sits on an open STOR for long.
        const bool large = item.size > kLargeFile && !uploaded && !pool_.IsQuickToRead(item.size);
        followers_.clear();
        if (item.size <= kLargeFile && !uploaded && TakeFollowers(item) == Step::End) return Step::End;
        if (!large) pool_.GrantTurn();
        if (MakeFolders(BaseURL(item), path) == Step::End) return Step::End;
        if (uploaded) return SkipUploadedFile(item);
        return SendFile(item, number, large);
    }
}

// The folders of path (path itself when it is a folder) that no connection has made or claimed
// yet become this connection's to make. Before waiting for a folder another connection makes,
// this one makes its own: that one may be waiting for them.
CFTPThread::Step CFTPThread::ClaimFolders(const wxString& base, const wxString& path)
{
    for (size_t at = path.find('/', 1); at != wxString::npos; at = path.find('/', at + 1)) {
        const wxString folder = path.substr(0, at + 1);
        if (std::find(claimed_.begin(), claimed_.end(), folder) != claimed_.end()) continue;
        switch (pool_.ClaimFolder(folder)) {
            case CFTPThreadPool::FolderClaim::Mine:
                claimed_.push_back(folder);
                break;
            case CFTPThreadPool::FolderClaim::Ready:
                break;
            case CFTPThreadPool::FolderClaim::Busy:
                if (MakeClaimedFolders(base) == Step::End || !pool_.WaitForFolder(folder)) return Step::End;
                break;
        }
    }
    return Step::Next;
}

// The folder items taken in this turn and the folders of file (may be empty) are made or found.
CFTPThread::Step CFTPThread::MakeFolders(const wxString& base, const wxString& file)
{
    for (const wxString& folder : folder_items_) {
        if (ClaimFolders(base, folder) == Step::End) return Step::End;
    }
    folder_items_.clear();
    if (ClaimFolders(base, file) == Step::End) return Step::End;
    return MakeClaimedFolders(base);
}

CFTPThread::Step CFTPThread::MakeClaimedFolders(const wxString& base)
{
    for (const wxString& folder : claimed_) {
        if (MakeFolder(base, folder) == Step::End) return Step::End;
    }
    claimed_.clear();
    return Step::Next;
}

// A folder that exists costs a CWD and no error; only a missing one is made (and recorded). Inside
// a folder this run has just made nothing can exist yet, so there the probe is left out.
CFTPThread::Step CFTPThread::MakeFolder(const wxString& base, const wxString& folder)
{
    if (!pool_.IsNewParent(folder)) {
        if (RefuseLink(base, folder.utf8_string()) == Step::End) return Step::End;
        if (client_.FTPChDir(base, URLPath(folder), true) == CURLE_OK) {
            pool_.FolderMade(folder, false);
            return Step::Next;
        }
    }
    const size_t step = pool_.RecordItem(false, folder, 0);
    const int result = client_.FTPMkDir(base, folder, true);
    if (result != CURLE_OK) {
        Fail("FTPMkDir ", folder, result, false);
        return Step::End;
    }
    pool_.FolderMade(folder, true);
    pool_.MarkDone(step);
    return Step::Next;
}

// Done by an earlier run: the archive still has to be read past its data, in turn.
CFTPThread::Step CFTPThread::SkipUploadedFile(const FTPWorkItem& item)
{
    if (!WaitToken()) return Step::End;
    pool_.BecomeReporter(*this);
    int32_t size = 0;
    if (!pool_.SkipNextFile(&size) || size != item.size) {
        FailArchive(item.Path());
        return Step::End;
    }
    pool_.AddFinishedFile(item.size, false);
    pool_.PassToken(*this);
    return Step::Next;
}

// The small files of item's folder that directly follow it in the list join its turn.
CFTPThread::Step CFTPThread::TakeFollowers(const FTPWorkItem& item)
{
    ReadAheadFile next;
    while (followers_.size() < kMaxFollowers && pool_.TakeFollowingFile(item, kLargeFile, next.item, next.number)) {
        if (!IsContainedPath(next.item.Path())) {
            Fail("PutFile ", next.item.Path(), CURLE_BAD_FUNCTION_ARGUMENT, false);
            return Step::End;
        }
        followers_.push_back(next);
    }
    return Step::Next;
}

// A link in the package's folders on the server would take a file or a folder of the package to
// wherever it points: it is refused, naming it, before anything is changed into or stored there.
CFTPThread::Step CFTPThread::RefuseLink(const wxString& base, const std::string& path)
{
    switch (pool_.CheckNoLink(client_, base, path)) {
        case CFTPThreadPool::LinkCheck::Clear:
            return Step::Next;
        case CFTPThreadPool::LinkCheck::Stopped:
            return Step::End;
        case CFTPThreadPool::LinkCheck::Failed:
            Fail("LIST ", wxString::FromUTF8(path.substr(0, path.rfind('/', path.size() - 2) + 1)),
                 client_.GetLastResult(), true);
            return Step::End;
        case CFTPThreadPool::LinkCheck::Link:
            break;
    }
    const wxString name = wxString::FromUTF8(path);
    pool_.LogLine("Error in CFTPThread::Entry: refusing to write through a link on the FTP server: " + name + "\n");
    pool_.ReportFailure(POOL_FAILED_TRANSFER, CURLE_REMOTE_ACCESS_DENIED,
                        wxString::Format(Translate("The installation folder on the FTP server holds a link where the "
                                                   "package puts a file or folder:\n%s"),
                                         name));
    return Step::End;
}

CFTPThread::Step CFTPThread::DeleteFirst(const wxString& base, const wxString& path)
{
    if (!delete_first_) return Step::Next;
    // A refusal (the file is not there yet, typically) is left to the STOR that follows: if the
    // old file is really in the way, the STOR fails and says so.
    const int result = client_.FTPDelete(base, path, true);
    if (result != CURLE_OK && result != CURLE_QUOTE_ERROR) {
        Fail("FTPDelete ", path, result, true);
        return Step::End;
    }
    return Step::Next;
}

CFTPThread::Step CFTPThread::SendFile(const FTPWorkItem& item, int number, bool large)
{
    const wxString base = BaseURL(item);
    const wxString path = item.Path();
    if (RefuseLink(base, item.path_utf8) == Step::End || DeleteFirst(base, path) == Step::End) return Step::End;
    const size_t step = pool_.RecordItem(true, path, item.size);
    CArchiveFileSource source(pool_, *this, path, item.size, pool_.ChunkLimit(), large, item.size >= 0);
    source.SetReadAhead(followers_.empty() ? nullptr : &followers_);
    client_.SetProgressInfo(number, pool_.FileCount(), path);
    const int result = client_.PutFile(base + URLPath(path), &source, this, item.size, true);
    if (result == CURLE_OK && !source.FinishUnread()) {
        if (source.Damaged()) FailArchive(path);
        return Step::End;
    }
    if (result == CURLE_ABORTED_BY_CALLBACK && source.Damaged()) {
        FailArchive(path);
        return Step::End;
    }
    if (CheckSent(result, path, step) == Step::End) return Step::End;
    return SendFollowers(base);
}

// The files read ahead with the present one, from memory, in their order.
CFTPThread::Step CFTPThread::SendFollowers(const wxString& base)
{
    for (ReadAheadFile& file : followers_) {
        const wxString path = file.item.Path();
        if (!file.read) {
            FailArchive(path);
            return Step::End;
        }
        if (pool_.Stopped() || RefuseLink(base, file.item.path_utf8) == Step::End || DeleteFirst(base, path) == Step::End)
            return Step::End;
        const size_t step = pool_.RecordItem(true, path, file.item.size);
        CMemoryUploadSource source(std::move(file.bytes), pool_.ChunkLimit());
        client_.SetProgressInfo(file.number, pool_.FileCount(), path);
        const int result = client_.PutFile(base + URLPath(path), &source, this, file.item.size, true);
        if (CheckSent(result, path, step) == Step::End) return Step::End;
    }
    followers_.clear();
    return Step::Next;
}

// The end of one STOR: a cancel or a failure ends the thread; a whole file is marked done.
CFTPThread::Step CFTPThread::CheckSent(int result, const wxString& path, size_t step)
{
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        // Cancelled, not an error. When the engine's listener asked for it, the pool does not
        // know yet: without the stop the other connections would wait for this one forever.
        if (!pool_.Stopped()) pool_.AbortFromThread();
        return Step::End;
    }
    if (result != CURLE_OK) {
        Fail("PutFile ", path, result, true);
        return Step::End;
    }
    // Done only once the server has confirmed the whole file: a rerun sends anything less again.
    pool_.MarkDone(step);
    return Step::Next;
}

void CFTPThread::Fail(const wxString& operation, const wxString& path, int result, bool with_code)
{
    wxString text = "Error in CFTPThread::Entry: " + operation + EscapeForLog(path) + "\n" + client_.GetErrorText() + "\n" +
                    "Last response from FTP server: " + LastLine(client_) + "\n";
    if (with_code) text += wxString::Format("FTP response code : %i\n", client_.GetResponseCode());
    pool_.LogLine(text);
    wxString detail = LastLine(client_);
    if (operation == "PutFile " && client_.GetResponseCode() < 400) {
        detail = result == CURLE_SEND_ERROR ? Translate("Perhaps the connection has failed, or the FTP server disk is full.")
                                            : client_.GetErrorText();
    }
    // SFTP has no reply lines: the cause in the user's words, else libcurl's.
    const SftpFailure sftp = client_.SftpFailureOfLast();
    if (sftp != SftpFailure::None) {
        const wxString named = SftpFailureMessage(sftp, client_.HostKey().KeyType(), client_.HostKey().Fingerprint());
        detail = named.empty() ? client_.GetErrorText() : named;
    }
    if (result == CURLE_BAD_FUNCTION_ARGUMENT && !IsContainedPath(path)) {
        detail = wxString::Format(Translate("The package archive holds an entry that would be written outside the "
                                            "installation folder:\n%s"),
                                  path);
    }
    pool_.ReportFailure(POOL_FAILED_TRANSFER, result, detail);
}

void CFTPThread::FailArchive(const wxString& path)
{
    pool_.LogLine("Error in CFTPThread::Entry: the package archive ends before " + EscapeForLog(path) + "\n");
    pool_.ReportFailure(POOL_FAILED_TRANSFER, CURLE_READ_ERROR, Translate("Unable to read the package archive.") + "\n" + path);
}

// ---------------------------------------------------------------------------------------------
// The removal job: best effort, a failure only leaves the item in place.

void CFTPThread::RemoveItems()
{
    FTPWorkItem item;
    int number = 0;
    while (pool_.PassGate() && pool_.TakeItem(item, number)) {
        if (!IsContainedPath(item.Path())) {
            pool_.LogLine("Refusing to remove " + EscapeForLog(item.Path()) + ": not inside the FTP folder\n");
            continue;
        }
        const wxString base = BaseURL(item);
        const int result = item.IsFolder() ? client_.FTPRmDir(base, item.Path(), true)
                                           : client_.FTPDelete(base, item.Path(), true);
        if (result == CURLE_OK) pool_.ItemRemoved(item);
    }
}

// ---------------------------------------------------------------------------------------------
// The permission job

bool CFTPThread::IsInstallFolder(const FTPWorkItem& item) const
{
    return item.Path() == pool_.BaseFolder() + "/";
}

wxString CFTPThread::WantedMode(const FTPWorkItem& item) const
{
    if (IsInstallFolder(item) && pool_.CustomOnly()) return pool_.Capabilities().folder_permission;
    return item.permission;
}

// The install folder is always set. Otherwise, with the skip rule, an item already at the server's
// default (or, custom-only, one the package does not mark) is left alone; an item without any
// wanted permission (zip packages carry none) has nothing to set.
bool CFTPThread::SkipPermission(const FTPWorkItem& item) const
{
    if (WantedMode(item).empty()) return true;
    if (IsInstallFolder(item)) return false;
    if (mode_ != CFTPThreadPool::ModePermissions) return false;
    const wxString default_mode = item.IsFolder() ? DefaultFolderPermission() : DefaultFilePermission();
    return item.permission == default_mode || (pool_.CustomOnly() && !item.custom);
}

void CFTPThread::ChangePermissions()
{
    FTPWorkItem item;
    int number = 0;
    while (pool_.TakeItem(item, number)) {
        if (pool_.Stopped()) return;
        if (!IsContainedPath(item.Path())) {
            pool_.LogLine("Refusing to set the permission of " + EscapeForLog(item.Path()) + ": not inside the FTP folder\n");
        } else if (!SkipPermission(item) && !SetPermission(item)) {
            return;
        }
        pool_.PermissionItemDone(item);
        if (!pool_.PassGate()) return;
    }
}

bool CFTPThread::SetPermission(const FTPWorkItem& item)
{
    const wxString mode = WantedMode(item);
    pool_.LogLine("CHMOD " + wxString(item.custom ? "(custom) " : "") + mode + " " + EscapeForLog(item.Path()) + "\n");
    const int result = client_.FTPSetPermission(BaseURL(item), item.Path(), mode, true);
    if (result == CURLE_OK) return true;
    pool_.LogLine("Error in CFTPThread::ChangePermissions " + EscapeForLog(item.Path()) + "\n" + client_.GetErrorText() + "\n" +
                  "Last response from FTP server: " + LastLine(client_) + "\n");
    pool_.ReportFailure(POOL_FAILED_PERMISSIONS, result, LastLine(client_));
    return false;
}
