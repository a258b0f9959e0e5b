/*
 * Uploads the package archive to an FTP server as one file and has a PHP helper unpack it there.
 * Choose decides whether archive mode applies. If it does, Choose places the helper and proves
 * over FTP that the account can overwrite, delete and remove what PHP makes, and set permissions
 * where chmod works. Unpack records every work item in the install log, uploads the archive
 * section and drives the helper's unpack in steps. It then checks the helper's list of sizes and
 * CRC-32s against the archive and a fresh FTP listing, marking verified files done. Retire removes
 * the helper's files on every way out.
 */
#include "engine/remote/ArchiveUpload.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTransferProgress.h"
#include "engine/remote/FTPRemoval.h"
#include "engine/remote/FtpFolderListing.h"
#include "engine/remote/FtpParallel.h"
#include "engine/remote/HelperEntryList.h"
#include "engine/web/HelperRequests.h"
#include "engine/base/progress_flags.h"
#include "engine/base/created_paths.h"
#include "ftp/ParseListing.h"
#include "ftp/ServerText.h"
#include "ftp/URLPath.h"
#include "ftp/UploadSource.h"
#include "ftp/server_capabilities.h"
#include "log/install_log.h"
#include "package/ArchiveEntryPath.h"
#include "package/SectionFile.h"
#include "package/archive.h"
#include "package/archive_entry.h"
#include "package/entry_reader.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "platform/LogEscaping.h"
#include "platform/TextBytes.h"
#include "platform/UrlEscaping.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>

extern const char kUnpackHelperScript[];
extern const unsigned long kUnpackHelperScript_size;

namespace {

// An empty result, when HMAC fails, is rejected by the length check in HelperAnswerAuthentic.
std::string HmacHex(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
             data.size(), mac, &length) == nullptr)
        return std::string();
    return platform::HexText(mac, length);
}

// The archive section of the installation executable, for PutFile.
class SectionSource : public CUploadSource {
public:
    // Reads only the archive's byte range of the executable, starting at archive_offset.
    SectionSource(const section_table& table) : file_(table.path), at_(table.archive_offset), left_(table.archive_size) {}
    bool IsOpen() const { return file_.IsOpen(); }
    std::int64_t BytesRead() override { return read_; }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        // Clamped to what is left of the section: 64 KiB asked with 10 KiB left reads 10 KiB, and
        // the next call returns 0 to end the upload.
        const std::size_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(size * count), left_);
        if (wanted == 0) return 0;
        const long long got = file_.ReadAt(at_ + read_, buffer, wanted);
        // A read error or early end of file aborts the curl transfer instead of sending a short
        // archive.
        if (got <= 0) return CURL_READFUNC_ABORT;
        read_ += got;
        left_ -= got;
        return static_cast<std::size_t>(got);
    }

private:
    SectionFile file_;
    std::int64_t at_;
    std::int64_t left_;
    std::int64_t read_ = 0;
};

}  // namespace

std::string UnpackHelperScript(const wxString& token, const wxString& key, const wxString& archive_name,
                               const wxString& state_name, const wxString& list_name, const wxString& kind,
                               const std::string& entry_list)
{
    // Each mark is replaced at its first occurrence only, with the value's ToStdString form.
    std::string script(kUnpackHelperScript, kUnpackHelperScript_size);
    auto fill = [&script](const std::string& mark, const wxString& value) {
        const size_t at = script.find(mark);
        if (at != std::string::npos) script.replace(at, mark.size(), value.ToStdString());
    };
    fill("@TOKEN@", token);
    fill("@KEY@", key);
    fill("@ARCHIVE@", archive_name);
    fill("@STATE@", state_name);
    fill("@LIST@", list_name);
    fill("@KIND@", kind);
    // The script ends with __halt_compiler(); what follows is data to it, never code.
    return script + entry_list;
}

bool HelperAnswerAuthentic(const std::string& answer, const wxString& nonce, const wxString& key, std::string* body)
{
    // The answer must end with one line: "mac ", 64 hex digits of HMAC-SHA256 over the nonce, a
    // newline and the text before that line, then a newline.
    constexpr size_t kMacLine = 4 + 64 + 1;  // "mac " HEX "\n"
    if (answer.size() < kMacLine || answer.back() != '\n') return false;
    const size_t start = answer.size() - kMacLine;
    // The mac line must start the answer or follow a newline, so the body keeps its own last
    // newline.
    if ((start != 0 && answer[start - 1] != '\n') || answer.compare(start, 4, "mac ") != 0) return false;
    const std::string text = answer.substr(0, start);
    // With the nonce in the MAC, an answer is valid only for the request that sent that nonce.
    const std::string expected = HmacHex(key.ToStdString(), nonce.ToStdString() + "\n" + text);
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    if (expected.size() != 64 || CRYPTO_memcmp(expected.data(), answer.data() + start + 4, 64) != 0) return false;
    *body = text;
    return true;
}

bool ParseHelperFileList(const std::string& text, std::map<wxString, CArchiveUpload::FileSum>* listed)
{
    return ForEachHelperLine(text, [listed](const helper_line& line) {
        // Each line's field must be exactly eight hex digits, the CRC-32: "1a2b3c4d" parses, while
        // "1a2b3c4" or "1a2b3c4g" fails the whole list.
        if (line.field.size() != 8) return false;
        char* stop = nullptr;
        CArchiveUpload::FileSum sum;
        sum.size = line.size;
        sum.crc = static_cast<uint32_t>(std::strtoul(line.field.c_str(), &stop, 16));
        // A non-hex character inside the field makes stop fall short of the eighth character.
        if (stop != line.field.c_str() + 8) return false;
        (*listed)[wxString::FromUTF8(line.path.c_str())] = sum;
        return true;
    });
}

CArchiveUpload::CArchiveUpload(CInstallerThread& worker, const install_settings& settings)
    : worker_(worker), context_(worker.Context()), settings_(settings), helper_(worker, settings),
      table_(context_.Sections()), kind_(context_.GetArchiveKind())
{
}

// Replaces the archive taken from the context. A negative unpacked_total makes RunSteps use the
// context's archive total.
void CArchiveUpload::UseArchive(const section_table& table, ArchiveKind kind, int64_t unpacked_total)
{
    table_ = table;
    kind_ = kind;
    unpacked_total_ = unpacked_total;
}

CArchiveUpload::~CArchiveUpload()
{
    // Whichever way the upload left archive mode (a cancel between the choice and the unpack, an
    // archive that would not open), nothing of it stays on the server.
    Retire();
}

// Logs the reason with the files-mode note and returns it unchanged for the caller.
wxString CArchiveUpload::Refuse(const wxString& reason)
{
    context_.Log().Write("Upload mode: files (" + reason + ")\n");
    return reason;
}

// Settings and package checks come before server capabilities, and both before anything is sent.
// Each refusal is logged once through Refuse.
bool CArchiveUpload::Choose(const std::vector<FTPWorkItem>& work_list)
{
    const package_description& description = context_.Description();
    switch (settings_.upload_mode) {
        case UploadMode::Files:
            Refuse("files mode chosen in the settings");
            return false;
        case UploadMode::Auto:
            if (!description.upload_as_archive()) {
                Refuse("the package does not ask to be uploaded as an archive");
                return false;
            }
            break;
        case UploadMode::Archive:
            break;
    }
    const ArchiveKind kind = kind_;
    if (kind != ArchiveZip && kind != ArchiveTarGzip) {
        Refuse("the archive is neither gzip tar nor zip");
        return false;
    }
    if (settings_.WebHost().empty()) {
        Refuse("no web address is known for the install folder");
        return false;
    }
    if (settings_.work_dir.empty()) {
        Refuse("there is no work folder on the server");
        return false;
    }
    const server_capabilities caps = context_.Capabilities();
    if (!caps.can_overwrite || !caps.can_delete_files || !caps.can_remove_folders) {
        Refuse("the FTP account cannot overwrite, delete or remove what it uploads");
        return false;
    }
    // Decided before anything goes to the server: a retry (or a halving of the connections)
    // places no second helper.
    if (context_.Progress().archive_mode_tried) {
        Refuse("archive mode was tried once in this installation already");
        return false;
    }
    // A work list with any file already marked done in the log keeps the upload in files mode.
    if (EarlierFilesLeft(work_list)) {
        context_.Log().Write("Archive mode left out: an earlier run uploaded files already\n");
        return false;
    }
    // Set before the helper is placed, so even a failed placement counts as the one try.
    context_.Progress().archive_mode_tried = true;
    wxString reason;
    // Retire removes whatever part of the helper was placed before the failure.
    if (!PlaceHelper(&reason) || !ProveSafe(&reason)) {
        Retire();
        Refuse(reason);
        return false;
    }
    context_.Log().Write(wxString::Format("Upload mode: archive (%s; a folder and a file made by PHP in the package "
                                          "folder were overwritten, %sdeleted and removed over FTP)\n",
                                          settings_.upload_mode == UploadMode::Auto ? "the package allows it"
                                                                                    : "archive mode chosen in the settings",
                                          caps.chmod_works ? "given permissions, " : ""));
    return true;
}

bool CArchiveUpload::EarlierFilesLeft(const std::vector<FTPWorkItem>& work_list) const
{
    install_log& log = context_.Log();
    for (const FTPWorkItem& item : work_list)
        if (!item.IsFolder() && log.IsDone(kRemoteItem, item.Path())) return true;
    return false;
}

bool CArchiveUpload::PlaceHelper(wxString* reason)
{
    // The kind is the literal "zip" or "tgz", matching the two archive kinds Choose lets through.
    return helper_.Place(kind_ == ArchiveZip ? "zip" : "tgz",
                         HelperEntryList(table_, kind_, [this] { return worker_.KeepGoing(); }), reason);
}

bool CArchiveUpload::ProveSafe(wxString* reason)
{
    // The helper makes the probe under a random name; RemoteCheck then works on probe.txt in that
    // folder below the package folder.
    const wxString probe = "tw-probe-" + RandomHelperHex(8);
    wxString answer;
    if (!helper_.Ask("cmd=probe&name=" + probe, &answer, nullptr) || answer != "ok") {
        *reason = answer == "ok" || answer.empty() ? wxString("the unpack helper did not answer the test") : answer;
        return false;
    }
    if (RemoteCheck(probe, reason)) return true;
    // Whatever FTP could not remove, PHP can.
    helper_.Ask("cmd=unprobe&name=" + probe, &answer, nullptr);
    return false;
}

bool CArchiveUpload::RemoteCheck(const wxString& probe, wxString* reason)
{
    const wxString base = settings_.FtpLoginDirUrl();
    const wxString folder =
        settings_.package_folder_name.empty() ? probe : settings_.package_folder_name + "/" + probe;
    const wxString file = folder + "/probe.txt";
    static const char kContent[] = "written over FTP\n";
    // Writing over PHP's file tests overwriting. The steps run in order, so the reason names the
    // first ability missing.
    if (helper_.Client().PutData(base + URLPath(file), kContent, sizeof kContent - 1, true, true) != CURLE_OK) {
        *reason = "over FTP the account cannot overwrite a file made by PHP: " + helper_.Client().GetLastFTPResponse();
        return false;
    }
    const server_capabilities caps = context_.Capabilities();
    // Permissions are tested only when chmod works on this server at all.
    if (caps.chmod_works && (helper_.Client().FTPSetPermission(base, file, "644", true) != CURLE_OK ||
                             helper_.Client().FTPSetPermission(base, folder, "755", true) != CURLE_OK)) {
        *reason = "over FTP the account cannot set permissions on what PHP made: " + helper_.Client().GetLastFTPResponse();
        return false;
    }
    if (helper_.Client().FTPDelete(base, file, true) != CURLE_OK) {
        *reason = "over FTP the account cannot delete a file made by PHP: " + helper_.Client().GetLastFTPResponse();
        return false;
    }
    if (helper_.Client().FTPRmDir(base, folder, true) != CURLE_OK) {
        *reason = "over FTP the account cannot remove a folder made by PHP: " + helper_.Client().GetLastFTPResponse();
        return false;
    }
    return true;
}

bool CArchiveUpload::UploadArchive()
{
    const section_table& table = table_;
    SectionSource source(table);
    if (!source.IsOpen()) return false;
    // The archive name is recorded with the helper before any byte goes up.
    helper_.Record(helper_.ArchiveName());
    CTransferProgress& progress = context_.UploadProgress();
    // Progress runs over the compressed size here; RunSteps later switches it to the unpacked
    // total.
    progress.SetOverallTotal(table.archive_size);
    helper_.Client().SetProgressInfo(1, 1, helper_.ArchiveName());
    const int result = helper_.Client().PutFile(settings_.FtpLoginDirUrl() + URLPath(helper_.ServerPath(helper_.ArchiveName())), &source,
                                       &progress, table.archive_size, true);
    // A failure that follows a cancel is not logged as an error.
    if (result != CURLE_OK && worker_.KeepGoing())
        context_.Log().Write("Archive upload failed: " + helper_.Client().GetErrorText() + "\n");
    return result == CURLE_OK;
}

// Returns -1 for a cancel, 0 for a failure and 1 when the helper reports done.
int CArchiveUpload::RunSteps()
{
    CTransferProgress& progress = context_.UploadProgress();
    const int64_t total = unpacked_total_ < 0 ? context_.ArchiveTotal() : unpacked_total_;
    progress.SetOverallTotal(total);
    long long last = -1;
    // The loop ends on done, an error, a cancel, or kStalledRequests answers in a row without new
    // bytes. E.g. answers of 100, 200, 200 and 200 leave stalled at 0, 0, 1 and 2.
    for (int stalled = 0; stalled < CUnpackHelperSession::kStalledRequests;) {
        if (!worker_.KeepGoing()) return -1;
        wxString answer;
        std::string rest;
        if (!helper_.Ask("cmd=unpack", &answer, &rest)) {
            if (worker_.TestDestroy()) return -1;  // the cancel cut the request
            context_.Log().Write("Archive unpack failed: " + answer + "\n");
            return 0;
        }
        if (answer.StartsWith("done ")) {
            // The lines after a done answer are the helper's notes; each is escaped before it
            // enters the log.
            wxStringTokenizer lines(wxString::FromUTF8(rest.c_str()), "\n");
            while (lines.HasMoreTokens()) context_.Log().Write("Unpack helper " + EscapeForLog(lines.GetNextToken()) + "\n");
            // Progress is set full on done, since the last "more" answer may fall short of the
            // total.
            progress.OnProgress(0, 0, static_cast<double>(total), static_cast<double>(total), helper_.ArchiveName(), 0, 0);
            return 1;
        }
        long long bytes = -1;
        if (!answer.StartsWith("more ") || !answer.Mid(5).ToLongLong(&bytes)) {
            context_.Log().Write("Archive unpack failed: unexpected answer " + EscapeForLog(answer) + "\n");
            return 0;
        }
        stalled = bytes > last ? 0 : stalled + 1;
        last = std::max(last, bytes);
        progress.OnProgress(0, 0, static_cast<double>(total), static_cast<double>(bytes), helper_.ArchiveName(), 0, 0);
    }
    context_.Log().Write("Archive unpack failed: the unpack helper stopped getting on\n");
    return 0;
}

int CArchiveUpload::FetchList(std::map<wxString, FileSum>* listed)
{
    wxString reason;
    const int fetched =
        helper_.AskPaged("list", [listed](const std::string& lines) { return ParseHelperFileList(lines, listed); }, &reason);
    // The helper removed itself and its files before it gave its last answer.
    if (fetched > 0) helper_.MarkEnded();
    // Only a zero result is logged here; Unpack acts on the sign.
    if (fetched == 0) context_.Log().Write("Archive check failed: " + reason + "\n");
    return fetched;
}

namespace {

// Retires the helper on every way out of the unpack.
struct HelperRetirer {
    // Called from the destructor, so it runs on every return from Unpack, the early ones included.
    std::function<void()> retire;
    ~HelperRetirer() { retire(); }
};

}  // namespace

bool CArchiveUpload::Unpack(const std::vector<FTPWorkItem>& work_list, archive& reader)
{
    HelperRetirer retirer{[this] { Retire(); }};
    install_log& log = context_.Log();
    // What the archive holds, with the CRC-32 of every file, keyed like the helper's list.
    const wxString& folder = settings_.package_folder_name;
    // prefix is the package folder with a slash, or empty without one. The keys of expected are
    // the paths below it, as the helper lists them.
    const wxString prefix = folder.empty() ? wxString() : folder + "/";
    std::map<wxString, FileSum> expected;
    archive_entry entry;
    std::vector<char> buffer(1 << 16);
    while (reader.NextEntry(entry)) {
        const wxString mapped = MapEntryName(EntryNameText(entry.name), folder);
        entry_reader* data = reader.EntryReader();
        // Folder entries, entries mapped outside the package folder and entries without readable
        // data are not compared.
        if (mapped.EndsWith("/") || !mapped.StartsWith(prefix) || data == nullptr) {
            reader.SkipEntry(entry);
            continue;
        }
        FileSum sum;
        sum.size = 0;
        // CRC-32 and size come from the entry's bytes as read; the helper's list must match them.
        uLong crc = crc32(0L, Z_NULL, 0);
        for (size_t got; (got = data->Read(buffer.data(), buffer.size())) > 0;) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
            sum.size += static_cast<int64_t>(got);
        }
        sum.crc = static_cast<uint32_t>(crc);
        expected[mapped.Mid(prefix.length())] = sum;
        // A cancel during the scan makes Unpack return false before anything goes to the server.
        if (!worker_.KeepGoing()) return false;
    }

    // Recorded before anything is unpacked: a cancel or a rollback reaches every one of them.
    std::map<wxString, size_t> steps;
    std::vector<std::pair<wxString, size_t>> folder_steps;
    for (const FTPWorkItem& item : work_list) {
        // Every item is recorded as not done. Only the files checked below are marked done; the
        // rest are left to the file pool.
        const size_t step = log.RecordItem(kRemoteItem, !item.IsFolder(), item.Path(), settings_, item.size);
        if (item.IsFolder()) folder_steps.emplace_back(item.Path(), step);
        else steps[item.Path()] = step;
    }

    // A cancelled upload returns false. A failed one returns true with nothing marked done, so the
    // files go over FTP.
    if (!UploadArchive()) return worker_.KeepGoing();
    const int unpacked = RunSteps();
    // -1 (a cancel) gives false; 0 (a failure) gives true with every file left to upload. The list
    // fetch below follows the same rule.
    if (unpacked <= 0) return unpacked == 0;
    std::map<wxString, FileSum> listed;
    const int checked = FetchList(&listed);
    if (checked <= 0) return checked == 0;

    // The helper's word is checked against FTP's: each file's size in its folder's listing.
    std::set<wxString> folders;
    for (const auto& [path, sum] : expected) {
        // Each file's parent folder is listed once: "pkg/a/b.php" gives "pkg/a", and a top-level
        // file gives "", the login folder.
        const wxString parent = (prefix + path).BeforeLast('/');
        folders.insert(parent);
    }
    const std::map<wxString, int64_t> ftp_sizes = ListedSizes(std::vector<wxString>(folders.begin(), folders.end()));

    int verified = 0;
    int again = 0;
    for (const auto& [path, sum] : expected) {
        const auto found = listed.find(path);
        const auto step = steps.find(prefix + path);
        const auto ftp = ftp_sizes.find(prefix + path);
        const bool as_listed = found != listed.end() && found->second.size == sum.size && found->second.crc == sum.crc;
        // A file is done only when the helper's size and CRC match the archive, the log holds its
        // step, and FTP lists a plain file of that size.
        if (as_listed && step != steps.end() && ftp != ftp_sizes.end() && ftp->second == sum.size) {
            log.MarkDone(step->second);
            ++verified;
        } else if (as_listed) {
            log.Write("Not confirmed by the FTP listing, to upload again: " + prefix + path + "\n");
            ++again;
        } else {
            log.Write("Not as in the archive, to upload again: " + prefix + path + "\n");
            ++again;
        }
    }
    // Folders are not skipped by the pool whatever the list says; they only decide whether the
    // pool has to run at all.
    int folders_missing = 0;
    // Folders are marked done regardless. Any folder other than the one equal to prefix that is
    // missing from the helper's list still keeps complete_ false.
    for (const auto& [path, step] : folder_steps) {
        log.MarkDone(step);
        const wxString relative = path.Mid(prefix.length());
        if (path != prefix && listed.count(relative) == 0) ++folders_missing;
    }
    // A recorded file that the archive does not hold leaves verified short of steps.size(), so
    // complete_ stays false even with nothing to upload again.
    complete_ = again == 0 && folders_missing == 0 && static_cast<size_t>(verified) == steps.size();
    // The count to upload again is recorded files minus verified, so it includes recorded files
    // absent from the archive.
    log.Write(wxString::Format("Archive unpacked on the server: %d files checked by size and CRC-32 against the "
                               "archive, %d to upload again over FTP\n",
                               verified, static_cast<int>(steps.size()) - verified));
    return true;
}

std::map<wxString, int64_t> CArchiveUpload::ListedSizes(const std::vector<wxString>& folders)
{
    std::map<wxString, int64_t> sizes;
    // One listing after another would cost a few round trips per folder; the folders are listed
    // over the installation's connections at once.
    CFtpParallel parallel(worker_, context_.Connections());
    bool ran = false;
    // When ran is false the map stays empty, so no file is confirmed and all of them are uploaded
    // again.
    const std::vector<ftp_folder_listing> listings = ListFtpFolders(parallel, settings_.FtpLoginDirUrl(), folders, &ran);
    if (!ran) return sizes;
    for (size_t i = 0; i < folders.size(); ++i) {
        const wxString& folder = folders[i];
        // A folder that failed to list leaves its files unconfirmed, so they are uploaded again.
        if (!listings[i].listed) {
            context_.Log().Write("FTP listing failed for " + folder + ": " + listings[i].error + "\n");
            continue;
        }
        // Plain files only: a link where a file should be confirms nothing.
        for (const auto& [name, entry] : listings[i].entries)
            if (entry.kind == ftp_listed::Kind::File) sizes[folder.empty() ? name : folder + "/" + name] = entry.size;
    }
    return sizes;
}

void CArchiveUpload::Retire()
{
    // A negative count is not logged.
    const int left = helper_.Retire();
    if (left < 0) return;
    if (left == 0)
        context_.Log().Write("Archive mode ended: the unpack helper, the archive and the helper's files are removed\n");
    else
        context_.Log().Write(wxString::Format("Archive mode ended: %d of the unpack helper's files could not be "
                                              "removed over FTP; the tidy tries again\n",
                                              left));
}
