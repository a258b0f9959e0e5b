#pragma once
// The FTP folder browser's machinery behind the dialog: one main worker that makes the first
// connection (with the connection fallback, which settles passive or active mode for the whole
// process), four extra workers that join once it is connected, and the request queue they all
// serve. Results go back to the dialog as CFTPBrowserEvent.
//
// Threads: construction, Connect, StartExtraWorkers, Queue and Shutdown belong to the GUI thread;
// the workers call NextRequest, Post, Log, FolderUrl and Hide. The queue is guarded by its lock
// and counted by the request semaphore; log lines from workers pass the log lock.
#include "ftp/SshSettings.h"
#include "gui/CFTPBrowserEvent.h"
#include "state/FtpProtocol.h"

#include <wx/string.h>
#include <wx/thread.h>
#include <wx/treebase.h>

#include <array>
#include <atomic>
#include <deque>
#include <memory>

class CFTPBrowserWorker;
class LogSink;

struct FTPBrowserAccount {
    wxString host;
    wxString user;
    wxString password;
    int port = 21;
    FtpProtocol protocol = FtpProtocol::Ftp;
    // SFTP: a key file and its passphrase, the SSH agent, and a host key fingerprint the user
    // accepted ("" for none).
    wxString keyFile;
    wxString passphrase;
    bool useAgent = false;
    wxString hostKeyPin;
};

struct FTPBrowserRequest {
    enum Kind { List = 0, MakeFolder = 1 };
    Kind kind = List;
    wxString path;  // the folder listed, or the parent of the new folder ("/" + labels)
    wxString name;  // the new folder's name
    wxTreeItemId item;
    bool shown = false;  // the user is looking at the item: errors are shown, and it goes first
};

class CFTPBrowserController {
public:
    static constexpr int kExtraWorkers = 4;

    CFTPBrowserController(wxEvtHandler* target, LogSink* log, const FTPBrowserAccount& account);
    // Shuts down when not done yet.
    ~CFTPBrowserController();
    CFTPBrowserController(const CFTPBrowserController&) = delete;
    CFTPBrowserController& operator=(const CFTPBrowserController&) = delete;

    // Creates the five workers and starts the main one. False when it could not be started.
    // Over SFTP the account's SSH login and host key pin are in force for the process until
    // Shutdown (the known_hosts file stays as the process has it).
    bool Connect();
    // Starts the extra workers, once the main one is connected.
    void StartExtraWorkers();
    // Shown requests go to the front, the others to the back.
    void Queue(const FTPBrowserRequest& request);
    // Stops every worker that was started and waits for each; nothing is reported afterwards.
    void Shutdown();

    // --- for the workers ---
    // Waits for a request; false when the controller shuts down.
    bool NextRequest(FTPBrowserRequest* request);
    void Post(CFTPBrowserEvent* event);
    void Log(const wxString& text);
    // The protocol's scheme + "://" + escaped user ":" escaped password "@" host ":" port + path,
    // ending in "/".
    wxString FolderUrl(const wxString& path) const;
    // text with every copy of the password (as typed or escaped) masked: for messages and logs.
    wxString Hide(const wxString& text) const;
    bool ShuttingDown() const { return shut_down_; }
    FtpProtocol Protocol() const { return account_.protocol; }

private:
    wxEvtHandler* target_;
    LogSink* log_;
    FTPBrowserAccount account_;
    std::unique_ptr<CFTPBrowserWorker> main_;
    std::array<std::unique_ptr<CFTPBrowserWorker>, kExtraWorkers> extra_;
    wxMutex queue_lock_;
    std::deque<FTPBrowserRequest> queue_;
    wxSemaphore requests_{0};
    wxMutex log_lock_;
    std::atomic<bool> shut_down_{false};
    bool stopped_ = false;
    bool ssh_set_ = false;
    SshSettings previous_ssh_;  // what Connect replaced
};
