#pragma once
// The FTP folder browser: a modal dialog that logs in with the account the FTP page holds (FTP or
// SFTP; over SFTP an unknown host key is asked about, and Yes trusts it for the dialog), shows
// the server's folders as a tree that is filled as the user opens it, guesses the web root,
// makes new folders and returns the chosen folder ("/" + path). All FTP work runs on the
// controller's workers; the dialog only handles their events, so it never waits on the network
// except when it closes (every worker is stopped before ShowModal returns).
// GUI thread; ShowModal gives 5100 (OK, ResultPath holds the folder) or 5101 (Cancel).
#include "gui/CFTPBrowserController.h"

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <memory>
#include <vector>

class LogSink;
class wxImageList;
class wxStaticText;

class CFTPBrowserDlg : public wxDialog {
public:
    enum { ID_DIALOG = 10027, ID_OK = 10000, ID_TREE = 10001, ID_CANCEL = 10028, ID_NEW_FOLDER = 10029 };

    // log may be null. caption: the caption of the connection question.
    CFTPBrowserDlg(wxWindow* parent, LogSink* log, const wxString& host, const wxString& user,
                   const wxString& password, const wxString& result_path, int port, const wxString& caption,
                   wxWindowID id = ID_DIALOG, const wxString& title = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                   long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    CFTPBrowserDlg(wxWindow* parent, LogSink* log, const FTPBrowserAccount& account, const wxString& result_path,
                   const wxString& caption, wxWindowID id = ID_DIALOG, const wxString& title = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                   long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    ~CFTPBrowserDlg() override;

    const wxString& ResultPath() const { return result_path_; }
    // The SFTP host key fingerprint the user trusted here, else the one the dialog was given.
    const wxString& HostKeyPin() const { return account_.hostKeyPin; }
    wxTreeCtrl* Tree() const { return tree_; }
    wxString Status() const;
    bool Connected() const { return connected_; }
    // "/" for the root, else "/" + the labels below the root joined with "/".
    wxString PathOf(const wxTreeItemId& item) const;
    // The child of parent labelled name, if any.
    wxTreeItemId FindChild(const wxTreeItemId& parent, const wxString& name) const;
    // Whether the item's listing has arrived.
    bool IsListed(const wxTreeItemId& item) const;

    // The button handlers, callable as the buttons call them.
    void MakeNewFolder();
    void Finish(bool ok);

private:
    struct ItemFlags;

    void CreateControls();
    void StartConnecting();
    void OnWorkerEvent(CFTPBrowserEvent& event);
    void OnConnected(const CFTPBrowserEvent& event);
    void OnListed(const CFTPBrowserEvent& event);
    void OnFolderMade(const CFTPBrowserEvent& event);
    void OnFailed(const CFTPBrowserEvent& event);
    void OnSelectionChanged(wxTreeEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnItemExpanding(wxTreeEvent& event);
    void RequestListing(const wxTreeItemId& item);
    void RequestChildren(const wxTreeItemId& item);
    void GuessWebRoot();
    void EndWith(int code);
    void StartBusy();
    void StopBusy();
    ItemFlags& FlagsOf(const wxTreeItemId& item);

    LogSink* log_;
    FTPBrowserAccount account_;
    wxString caption_;
    wxString result_path_;
    wxStaticText* status_ = nullptr;
    wxTreeCtrl* tree_ = nullptr;
    std::unique_ptr<wxImageList> images_;
    std::unique_ptr<CFTPBrowserController> controller_;
    bool connected_ = false;
    int connected_extra_ = 0;
    int busy_ = 0;
    wxTreeItemId current_;
    wxTreeItemId pending_select_;

    wxDECLARE_CLASS(CFTPBrowserDlg);
};

// The index in names of the first web root folder of the usual list ("htdocs", "public_html",
// "wwwroot", "www", "html", "web", "web_root", "webroot", "htmlroot", "html_root", in that order
// of preference), compared without case; -1 when none is there.
int GuessWebRootIndex(const std::vector<wxString>& names);
