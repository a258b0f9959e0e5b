#pragma once
// The archive mode of task 0: the package's archive goes to the server as one file, the driver's
// own unpack helper (UnpackHelper.php, carried inside the program) unpacks it into the package
// folder in short resumable steps, and every file it wrote is checked by size and CRC-32 against
// the archive held here. What checks out is marked done in the created-items list, so the
// file-by-file upload that follows sends only what is missing or different; whatever goes wrong
// on the way leaves the whole package to that upload.
//
// Choose() decides, and logs why: the upload mode of the settings, the package's "Upload as
// archive" flag (for auto), the archive kind, a web address, and a test on the server: the helper
// makes a folder and a file in the package folder, and over FTP that file must be overwritten and
// deleted, both must take permissions (when the server allows SITE CHMOD) and the folder must be
// removed. Otherwise the account could not manage what PHP unpacks.
//
// Everything placed in the work folder (helper, archive, the helper's state and file list) is in
// the created-file list for the tidy; every file and folder of the archive is in the created-items
// list before the unpack starts, so that removal and rollback reach all of them.
// Runs on the worker's thread.
#include "ftp/CurlClient.h"
#include "ftp/FTPWorkItem.h"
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

    // True for archive mode: the helper is in the work folder and the server passed the test.
    bool Choose();
    // Unpacks on the server and checks the result; reader is the archive, opened at its start.
    // False only when cancelled; a failure on the server is logged and leaves the files to FTP.
    bool Unpack(const std::vector<FTPWorkItem>& work_list, archive& reader);
    // After Unpack: every file and folder of the work list is on the server as in the archive,
    // nothing is left for FTP.
    bool Complete() const { return complete_; }
    // After Choose or Unpack: a request to the helper that went unanswered within the bound, as
    // the message that names it, else "". The upload must end then, not go on over FTP: the
    // helper may still be writing into the package folder.
    const wxString& Unanswered() const { return unanswered_; }

    // What the helper listed: path below the package folder -> size and CRC-32.
    struct FileSum {
        int64_t size = -1;
        uint32_t crc = 0;
    };

private:
    wxString Refuse(const wxString& reason);
    bool PlaceHelper(wxString* reason);
    bool ProveSafe(wxString* reason);
    bool RemoteCheck(const wxString& probe, wxString* reason);
    // One request of the helper: the answer's first line and the rest. False (with the reason in
    // *first) on a transfer or HTTP failure or an "error" answer.
    bool Ask(const wxString& query, wxString* first, std::string* rest);
    void WaitOutHelperStep(std::chrono::steady_clock::time_point asked);
    bool UploadArchive();
    // Steps of the helper until done. 1 done, 0 failed (logged), -1 cancelled.
    int RunSteps();
    int FetchList(std::map<wxString, FileSum>* listed);
    wxString ServerPath(const wxString& name) const;
    void Record(const wxString& name);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    CCurlClient client_;
    wxString token_;
    wxString base_name_;    // helper, archive and the helper's files share it
    wxString helper_url_;   // with credentials: requests only
    wxString archive_name_;
    bool complete_ = false;
    wxString unanswered_;
};

// The file list the helper answers ("SIZE CRC32 PATH" lines) added to *listed; false on a line
// that does not read.
bool ParseHelperFileList(const std::string& text, std::map<wxString, CArchiveUpload::FileSum>* listed);

// The unpack helper script with its token, the archive's name beside it and the archive kind
// ("tgz" or "zip") filled in.
std::string UnpackHelperScript(const wxString& token, const wxString& archive_name, const wxString& kind);
