#pragma once
// One connection of the FTP folder browser: a joinable toolkit thread with its own client and
// kept handle. The main worker (id -1) makes the first connection with the fallback; the extra
// workers (0 to 3) only log in. Once connected, each serves the controller's request queue until
// the controller shuts down.
#include <wx/thread.h>

class CCurlClient;
class CFTPBrowserEvent;
class CFTPBrowserController;
struct FTPBrowserRequest;

class CFTPBrowserWorker : public wxThread {
public:
    CFTPBrowserWorker(CFTPBrowserController& controller, int connection_id);

    // Creates and runs the thread; false when the system refused.
    bool Start();
    bool Started() const { return started_; }
    // Waits for a started thread to end.
    void Join();

protected:
    ExitCode Entry() override;

private:
    // The login; on failure the message, and over SFTP the host key when it was refused as unknown.
    bool ConnectWith(CCurlClient& client, CFTPBrowserEvent* event);
    void List(CCurlClient& client, const FTPBrowserRequest& request);
    void MakeFolder(CCurlClient& client, const FTPBrowserRequest& request);
    // Event 5004 for the request: the message, the libcurl result, the shown flag and the item.
    void PostFailure(const FTPBrowserRequest& request, int result, const wxString& message);

    CFTPBrowserController& controller_;
    int id_;
    bool started_ = false;
    bool joined_ = false;
};
