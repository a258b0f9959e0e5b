#pragma once
// One placement of the driver's unpack helper (UnpackHelper.php) in the work folder, shared by
// archive mode, the server inventory and the upgrade's archive: the helper goes up over FTP with a
// fresh token, answer key and random names for itself and its side files (each recorded in the
// created-file list before it can exist), every request goes as POST fields with a fresh nonce and
// its answer must carry the HMAC of that nonce, and Retire ends it (asking the helper to remove
// itself while it answers, then removing whatever is left over FTP). The destructor retires it
// too, so nothing of the helper stays live on the server whichever way its user leaves.
// Runs on the worker's thread.
#include "ftp/CurlClient.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <string>

class CInstallerThread;
class CTaskContext;

// One line of the helper's file lists: "SIZE FIELD PATH", the field a checksum, the path the rest
// of the line (blanks included).
struct helper_line {
    long long size = 0;
    std::string field;
    std::string path;
};
// Hands every line of text to take, empty lines skipped. False at the first malformed line, or
// when take refuses one.
bool ForEachHelperLine(const std::string& text, const std::function<bool(const helper_line&)>& take);

class CUnpackHelperSession {
public:
    // Requests without progress before a paged answer or the unpack is given up: each request
    // either moves on or fails, so this only stops a helper that keeps answering without getting
    // anywhere.
    static constexpr int kStalledRequests = 5;

    CUnpackHelperSession(CInstallerThread& worker, const install_settings& settings);
    ~CUnpackHelperSession();
    CUnpackHelperSession(const CUnpackHelperSession&) = delete;
    CUnpackHelperSession& operator=(const CUnpackHelperSession&) = delete;

    // Uploads the helper for an archive of kind ("tgz" or "zip"; the archive itself goes up
    // later, under ArchiveName()) that may write the entries of entry_list (HelperEntryList.h).
    bool Place(const wxString& kind, const std::string& entry_list, wxString* reason);
    // One request (fields: the command's, form-encoded): the answer's first line and the rest.
    // False (with the reason in *first) on a transfer or HTTP failure, an answer that is not
    // authentic, or an "error" answer.
    bool Ask(const wxString& fields, wxString* first, std::string* rest);
    // Asks "cmd=COMMAND&from=I" page by page ("next I" answers) until "end", handing each page's
    // lines to take (false: they do not read). 1 at the end, 0 on a failure (*reason says which),
    // -1 when cancelled.
    int AskPaged(const wxString& command, const std::function<bool(const std::string&)>& take, wxString* reason);
    // Ends the helper and removes it and its files; the number that could not be removed over FTP
    // (left to the tidy), or -1 when nothing was placed.
    int Retire();
    // The helper said it removed itself (the last answer of its file list).
    void MarkEnded() { ended_ = true; }

    bool Placed() const { return placed_; }
    // A request that went unanswered within the bound, as the message that names it, else "".
    const wxString& Unanswered() const { return unanswered_; }
    const wxString& ArchiveName() const { return archive_name_; }
    // Path below the login folder of a file in the work folder.
    wxString ServerPath(const wxString& name) const;
    // Enters a file of the work folder in the created-file list (once).
    void Record(const wxString& name);
    CCurlClient& Client() { return client_; }

private:
    void WaitOutHelperStep(std::chrono::steady_clock::time_point asked);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    CCurlClient client_;
    wxString token_;
    wxString key_;  // the answers' HMAC key: only ever inside the helper file
    wxString helper_name_;  // the helper and its side files: each name random on its own
    wxString archive_name_;
    wxString state_name_;
    wxString list_name_;
    wxString helper_url_;  // with credentials: requests only
    bool placed_ = false;  // the helper may be on the server
    bool ended_ = false;
    bool answering_ = false;  // the last request got an HTTP answer
    wxString unanswered_;
};

// Lower-case hex of bytes random enough for secrets and names the web must not guess.
wxString RandomHelperHex(int bytes);
