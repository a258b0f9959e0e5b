#include "gui/CFTPBrowserController.h"

#include "engine/base/SecretFilter.h"
#include "ftp/URLPath.h"
#include "gui/CFTPBrowserWorker.h"
#include "platform/LogSink.h"
#include "platform/UrlEscaping.h"

CFTPBrowserController::CFTPBrowserController(wxEvtHandler* target, LogSink* log, const FTPBrowserAccount& account)
    : target_(target), log_(log), account_(account)
{
}

CFTPBrowserController::~CFTPBrowserController() { Shutdown(); }

bool CFTPBrowserController::Connect()
{
    if (account_.protocol == FtpProtocol::Sftp && !ssh_set_) {
        SshSettings ssh = GetSshSettings();
        ssh.keyFile = account_.keyFile;
        ssh.passphrase = account_.passphrase;
        ssh.useAgent = account_.useAgent;
        ssh.hostKeyPin = account_.hostKeyPin;
        previous_ssh_ = SetSshSettings(ssh);
        ssh_set_ = true;
    }
    main_ = std::make_unique<CFTPBrowserWorker>(*this, -1);
    for (int i = 0; i < kExtraWorkers; ++i) extra_[i] = std::make_unique<CFTPBrowserWorker>(*this, i);
    return main_->Start();
}

void CFTPBrowserController::StartExtraWorkers()
{
    for (auto& worker : extra_) {
        if (worker && !worker->Started() && !shut_down_) worker->Start();
    }
}

void CFTPBrowserController::Queue(const FTPBrowserRequest& request)
{
    {
        wxMutexLocker lock(queue_lock_);
        FTPBrowserRequest copy = request;
        copy.path = request.path.Clone();
        copy.name = request.name.Clone();
        if (request.shown) queue_.push_front(copy);
        else queue_.push_back(copy);
    }
    requests_.Post();
}

void CFTPBrowserController::Shutdown()
{
    if (stopped_) return;
    stopped_ = true;
    shut_down_ = true;
    // One wake-up per worker that may wait, and one more.
    for (int i = 0; i <= kExtraWorkers; ++i) requests_.Post();
    if (main_) main_->Join();
    for (auto& worker : extra_) {
        if (worker) worker->Join();
    }
    main_.reset();
    for (auto& worker : extra_) worker.reset();
    if (ssh_set_) SetSshSettings(previous_ssh_);
    ssh_set_ = false;
}

bool CFTPBrowserController::NextRequest(FTPBrowserRequest* request)
{
    for (;;) {
        requests_.Wait();
        if (shut_down_) return false;
        wxMutexLocker lock(queue_lock_);
        if (queue_.empty()) continue;
        *request = queue_.front();
        request->path = request->path.Clone();
        request->name = request->name.Clone();
        queue_.pop_front();
        return true;
    }
}

void CFTPBrowserController::Post(CFTPBrowserEvent* event)
{
    if (shut_down_) {
        delete event;
        return;
    }
    event->text = Hide(event->text);
    wxQueueEvent(target_, event);
}

void CFTPBrowserController::Log(const wxString& text)
{
    if (log_ == nullptr) return;
    wxMutexLocker lock(log_lock_);
    log_->Write(Hide(text));
}

wxString CFTPBrowserController::FolderUrl(const wxString& path) const
{
    wxString url = FtpUrlScheme(account_.protocol) + "://" + EscapeURLPart(account_.user) + ":" +
                   EscapeURLPart(account_.password) + "@" + account_.host + wxString::Format(":%d", account_.port);
    // The path is escaped so that names with blanks, "#" or "?" reach the server as they are.
    wxString folder = URLPath(path.empty() ? wxString("/") : path);
    if (!folder.StartsWith("/")) folder = "/" + folder;
    if (!folder.EndsWith("/")) folder += "/";
    // The browser's "/" is the login's folder, as the installation's folder is taken from it:
    // over FTP the address's path starts there, over SFTP "/~" names it.
    if (account_.protocol == FtpProtocol::Sftp) folder = "/~" + folder;
    return url + folder;
}

wxString CFTPBrowserController::Hide(const wxString& text) const
{
    return secretfilter::HidePassword(secretfilter::HidePassword(text, account_.password), account_.passphrase);
}
