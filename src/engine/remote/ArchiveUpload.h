#pragma once
// The archive mode of task 0: the package's archive goes to the server as one file, the driver's
// own unpack helper (UnpackHelper.php, carried inside the program) unpacks it into the package
// folder in short resumable steps, and every file it wrote is checked by size and CRC-32 against
// the archive held here. What checks out is marked done in the created-items list, so the
// file-by-file upload that follows sends only what is missing or different; whatever goes wrong
// on the way leaves the whole package to that upload.
//
// Choose() decides, and logs why: the upload mode of the settings, the package's "Upload as
// archive" flag (for auto), the archive kind, a web address, whether an earlier attempt left
// files already (or archive mode was tried once in this installation: a retry goes file by file),
// and only then a test on the server: the helper makes a folder and a file in the package folder,
// and over FTP that file must be overwritten and deleted, both must take permissions (when the
// server allows SITE CHMOD) and the folder must be removed. Otherwise the account could not manage
// what PHP unpacks.
//
// The helper is not trusted on its word. Its requests go as POST fields (token, a fresh nonce,
// the command), never in the URL; each answer must end with "mac HEX", an HMAC-SHA256 of the
// nonce and the answer keyed with a secret that travels only inside the helper file over FTP, so
// a web server that forges or replays answers is found out. A file the helper lists counts only
// when its size also agrees with the FTP listing of its folder. Whatever does not check out goes
// file by file.
//
// Everything placed in the work folder (helper, archive, the helper's state and file list) is in
// the created-file list for the tidy, and is removed as soon as the unpack ends, whatever its
// outcome, before any file goes by FTP: nothing of archive mode stays live on the server while
// the rest of the installation runs. Every file and folder of the archive is in the created-items
// list before the unpack starts, so that removal and rollback reach all of them.
// Runs on the worker's thread.
#include "engine/remote/UnpackHelperSession.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPWorkItem.h"
#include "package/DetectArchiveKind.h"
#include "package/section_table.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class archive;
class CInstallerThread;
class CTaskContext;

class CArchiveUpload {
public:
    CArchiveUpload(CInstallerThread& worker, const install_settings& settings);
    ~CArchiveUpload();
    CArchiveUpload(const CArchiveUpload&) = delete;
    CArchiveUpload& operator=(const CArchiveUpload&) = delete;

    // The archive to unpack instead of the package's (a part of the package made for an
    // upgrade): its file as a section, its kind and the bytes it unpacks to. Before Choose.
    void UseArchive(const section_table& table, ArchiveKind kind, int64_t unpacked_total);

    // True for archive mode: the helper is in the work folder and the server passed the test.
    // work_list: the pool's, to see whether an earlier attempt uploaded files already.
    bool Choose(const std::vector<FTPWorkItem>& work_list);
    // Unpacks on the server and checks the result; reader is the archive, opened at its start.
    // False only when cancelled; a failure on the server is logged and leaves the files to FTP.
    // Either way the helper and its files are gone from the server (or left to the tidy when FTP
    // cannot remove them) when it returns.
    bool Unpack(const std::vector<FTPWorkItem>& work_list, archive& reader);
    // After Unpack: every file and folder of the work list is on the server as in the archive,
    // nothing is left for FTP.
    bool Complete() const { return complete_; }
    // After Choose or Unpack: a request to the helper that went unanswered within the bound, as
    // the message that names it, else "". The upload must end then, not go on over FTP: the
    // helper may still be writing into the package folder.
    const wxString& Unanswered() const { return helper_.Unanswered(); }

    // What the helper listed: path below the package folder -> size and CRC-32.
    struct FileSum {
        int64_t size = -1;
        uint32_t crc = 0;
    };

private:
    wxString Refuse(const wxString& reason);
    bool EarlierFilesLeft(const std::vector<FTPWorkItem>& work_list) const;
    bool PlaceHelper(wxString* reason);
    bool ProveSafe(wxString* reason);
    bool RemoteCheck(const wxString& probe, wxString* reason);
    bool UploadArchive();
    // Steps of the helper until done. 1 done, 0 failed (logged), -1 cancelled.
    int RunSteps();
    int FetchList(std::map<wxString, FileSum>* listed);
    // Sizes of the plain files in the FTP listings of folders (paths below the login folder),
    // keyed by their paths; a folder whose listing cannot be had adds nothing.
    std::map<wxString, int64_t> ListedSizes(const std::vector<wxString>& folders);
    // Ends the helper and removes it and its files over FTP (what will not go stays for the tidy).
    void Retire();

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    CUnpackHelperSession helper_;
    section_table table_;  // the archive unpacked: the package's unless UseArchive says otherwise
    ArchiveKind kind_;
    int64_t unpacked_total_ = -1;  // -1: the package's total
    bool complete_ = false;
};

// The file list the helper answers ("SIZE CRC32 PATH" lines) added to *listed; false on a line
// that does not read.
bool ParseHelperFileList(const std::string& text, std::map<wxString, CArchiveUpload::FileSum>* listed);

// The answer of the helper to the request with nonce, checked against its last line "mac HEX"
// (HMAC-SHA256 keyed with key over nonce, "\n" and the text before that line, compared in
// constant time); *body gets that text. False for a missing, malformed or wrong mac.
bool HelperAnswerAuthentic(const std::string& answer, const wxString& nonce, const wxString& key, std::string* body);

// The unpack helper script with its token, answer key, archive kind ("tgz" or "zip") and the
// names of the archive, the state file and the file list beside it filled in, and the entries it
// may write (HelperEntryList.h) at its end.
std::string UnpackHelperScript(const wxString& token, const wxString& key, const wxString& archive_name,
                               const wxString& state_name, const wxString& list_name, const wxString& kind,
                               const std::string& entry_list);
