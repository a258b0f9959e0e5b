/*
 * Runs one browser connection on its own thread. Entry opens a client, logs in through ConnectWith
 * and posts the result as event 5002. Only when the login worked does it take requests from the
 * controller, listing or making folders until NextRequest returns false, and then it closes the
 * handle. Every outcome reaches the dialog as an event posted through the controller, and a failed
 * request goes out as 5004 with its item and shown flag. Over FTP only the main worker (id below
 * 0) runs the connection fallback; the others just log in.
 */
#include "gui/CFTPBrowserWorker.h"

#include "ftp/ConnectionFallback.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPErrorMessage.h"
#include "ftp/ParseListing.h"
#include "ftp/SftpFailure.h"
#include "ftp/URLPath.h"
#include "gui/CFTPBrowserController.h"
#include "platform/LogSink.h"
#include "translation/Translate.h"

#include <curl/curl.h>
#include <wx/translation.h>

namespace {

// The time limit handed to GetURLTimeout for each listing, including the login probes.
constexpr long kListingLimitSeconds = 30;

// The fallback's lines go through the controller's log lock.
class ControllerLog : public LogSink {
public:
    explicit ControllerLog(CFTPBrowserController& controller) : controller_(controller) {}
    void Write(const wxString& message) override { controller_.Log(message); }

private:
    // A reference only: ConnectWith keeps the wrapper on its stack for the length of the fallback
    // run.
    CFTPBrowserController& controller_;
};

wxString ServerResponseText(const wxString& first, const CCurlClient& client)
{
    // One message: the translated first line, the translated heading, then the server's last FTP
    // reply.
    return Translate(first) + Translate("The FTP server returned the following response:\n") +
           client.GetLastFTPResponse();
}

}  // namespace

CFTPBrowserWorker::CFTPBrowserWorker(CFTPBrowserController& controller, int connection_id)
    : wxThread(wxTHREAD_JOINABLE), controller_(controller), id_(connection_id)
{
}

bool CFTPBrowserWorker::Start()
{
    // started_ is set only when both Create and Run succeed, so Join never waits on a thread that
    // was not run.
    if (Create() != wxTHREAD_NO_ERROR) return false;
    if (Run() != wxTHREAD_NO_ERROR) return false;
    started_ = true;
    return true;
}

void CFTPBrowserWorker::Join()
{
    // Waits at most once; a second call, or a call on a thread that never started, returns at
    // once.
    if (!started_ || joined_) return;
    Wait();
    joined_ = true;
}

wxThread::ExitCode CFTPBrowserWorker::Entry()
{
    CCurlClient client;
    client.OpenHandle();
    // The 5002 event exists before the login so that ConnectWith can fill in its message and host
    // key. It is posted whether the login worked or not.
    auto* event = new CFTPBrowserEvent(EVT_FTP_BROWSER, FTP_BROWSER_CONNECTED);
    const bool connected = ConnectWith(client, event);
    event->connected = connected;
    event->connection = id_;
    controller_.Post(event);

    FTPBrowserRequest request;
    // A failed login ends the thread without taking anything from the queue.
    while (connected && controller_.NextRequest(&request)) {
        if (request.kind == FTPBrowserRequest::List) List(client, request);
        else MakeFolder(client, request);
    }
    client.CloseHandle();
    return nullptr;
}

bool CFTPBrowserWorker::ConnectWith(CCurlClient& client, CFTPBrowserEvent* event)
{
    const bool sftp = controller_.Protocol() == FtpProtocol::Sftp;
    int result = CURLE_OK;
    if (sftp) {
        // SSH has no passive or active mode to fall back between: one listing proves the login.
        std::string listing;
        result = client.GetURLTimeout(controller_.FolderUrl("/"), listing, kListingLimitSeconds, true);
    } else if (id_ < 0) {
        const wxString root = controller_.FolderUrl("/");
        const auto probe = [&root](CCurlClient& c) {
            std::string listing;
            return c.GetURLTimeout(root, listing, kListingLimitSeconds, true);
        };
        ControllerLog log(controller_);
        result = CConnectionFallback::ForBrowser().Run(client, probe, log);
    } else {
        // The main worker has settled the mode: a login is enough.
        result = client.FTPChDir(controller_.FolderUrl("/"), wxString(), true);
    }
    if (result == CURLE_OK) return true;
    const SshHostKeyCheck& key = client.HostKey();
    // A refused host key is reported instead of the generic libcurl message. An unknown key
    // carries its type and fingerprint for the trust question. A changed key carries only the
    // failure text and the hostKeyChanged flag.
    if (sftp && key.Refused()) {
        const bool unknown = key.Verdict() == HostKeyVerdict::Unknown;
        controller_.Log(wxString(unknown ? "SFTP host key unknown: " : "SFTP host key changed: ") + key.KeyType() +
                        " " + key.Fingerprint() + "\n");
        if (unknown) {
            event->hostKeyType = key.KeyType();
            event->hostKeyFingerprint = key.Fingerprint();
            event->text = TrustHostKeyQuestion(key.KeyType(), key.Fingerprint());
        } else {
            event->hostKeyChanged = true;
            event->text = SftpFailureMessage(SftpFailure::HostKeyChanged, key.KeyType(), key.Fingerprint());
        }
        return false;
    }
    event->text = FTPErrorMessage(result);
    // When FTPErrorMessage has no text for the result, the client's own error text is used.
    if (event->text.empty()) event->text = client.GetErrorText();
    return false;
}

void CFTPBrowserWorker::List(CCurlClient& client, const FTPBrowserRequest& request)
{
    const wxString url = controller_.FolderUrl(request.path);
    std::string listing;
    const int result = client.GetURLTimeout(url, listing, kListingLimitSeconds, true);
    if (result != CURLE_OK) {
        // Denied access gets a short message naming the path, for example "/private". Any other
        // failure gets the server's reply appended.
        const wxString message =
            result == CURLE_REMOTE_ACCESS_DENIED
                ? wxString::Format(Translate("You do not have permission to access to the folder %s\n"), request.path)
                : ServerResponseText(wxTRANSLATE("An error occurred while listing a folder.\n"), client);
        // The log keeps the line it always had; the user reads it spelled right.
        controller_.Log(result == CURLE_REMOTE_ACCESS_DENIED
                            ? message
                            : ServerResponseText("An error occured while listing a folder.\n", client));
        // The failure goes to the dialog as 5004 and no 5001 is posted for this item.
        PostFailure(request, result, message);
        return;
    }
    auto* event = new CFTPBrowserEvent(EVT_FTP_BROWSER, FTP_BROWSER_LISTED);
    event->item = request.item;
    for (const ListingEntry& entry : ParseListing(listing)) {
        // "." and ".." are dropped so that a folder never shows itself or its parent as a child.
        if (entry.name == "." || entry.name == "..") continue;
        // A link is kept only when it leads to a folder.
        if (entry.kind == ListingEntry::Link &&
            client.FTPChDir(url, URLPath(entry.name), true) != CURLE_OK) {
            continue;
        }
        event->entries.push_back(entry);
    }
    // The entries travel with the request's item, so the dialog knows which node they fill.
    controller_.Post(event);
}

void CFTPBrowserWorker::MakeFolder(CCurlClient& client, const FTPBrowserRequest& request)
{
    // The folder is made under the request's path. On success, 5003 carries the new name in text
    // and the parent in item.
    const int result = client.FTPMkDir(controller_.FolderUrl(request.path), request.name, true);
    if (result != CURLE_OK) {
        PostFailure(request, result, ServerResponseText(wxTRANSLATE("An error occurred while creating a folder.\n"), client));
        return;
    }
    auto* event = new CFTPBrowserEvent(EVT_FTP_BROWSER, FTP_BROWSER_FOLDER_MADE);
    event->text = request.name;
    event->item = request.item;
    controller_.Post(event);
}

void CFTPBrowserWorker::PostFailure(const FTPBrowserRequest& request, int result, const wxString& message)
{
    auto* event = new CFTPBrowserEvent(EVT_FTP_BROWSER, FTP_BROWSER_FAILED);
    event->text = message;
    event->result = result;
    // The shown flag is passed through unchanged from the request, so the dialog can tell whether
    // the user was looking at the item.
    event->shown = request.shown;
    event->item = request.item;
    controller_.Post(event);
}
