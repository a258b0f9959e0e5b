#include "gui/CFTPBrowserDlg.h"

#include "gui/CFTPBrowserNewDlg.h"
#include "gui/FTPBrowserImages.h"
#include "translation/Translate.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <curl/curl.h>

wxIMPLEMENT_CLASS(CFTPBrowserDlg, wxDialog);

// What the tree remembers of each folder: whether its listing was asked for and has arrived.
struct CFTPBrowserDlg::ItemFlags : public wxTreeItemData {
    bool requested = false;
    bool listed = false;
};

int GuessWebRootIndex(const std::vector<wxString>& names)
{
    static const char* const kWebRoots[] = {"htdocs", "public_html", "wwwroot",  "www",      "html",
                                            "web",    "web_root",    "webroot", "htmlroot", "html_root"};
    for (const char* root : kWebRoots) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].Lower() == root) return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {
FTPBrowserAccount FtpAccount(const wxString& host, const wxString& user, const wxString& password, int port)
{
    FTPBrowserAccount account;
    account.host = host;
    account.user = user;
    account.password = password;
    account.port = port;
    return account;
}
}  // namespace

CFTPBrowserDlg::CFTPBrowserDlg(wxWindow* parent, LogSink* log, const wxString& host, const wxString& user,
                               const wxString& password, const wxString& result_path, int port,
                               const wxString& caption, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : CFTPBrowserDlg(parent, log, FtpAccount(host, user, password, port), result_path, caption, id, title, pos, size,
                     style)
{
}

CFTPBrowserDlg::CFTPBrowserDlg(wxWindow* parent, LogSink* log, const FTPBrowserAccount& account,
                               const wxString& result_path, const wxString& caption, wxWindowID id,
                               const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style), log_(log), account_(account), caption_(caption),
      result_path_(result_path)
{
    CreateControls();
    SetMinSize(size);
    Fit();
    Bind(EVT_FTP_BROWSER, &CFTPBrowserDlg::OnWorkerEvent, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CFTPBrowserDlg::OnSelectionChanged, this, ID_TREE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CFTPBrowserDlg::OnItemActivated, this, ID_TREE);
    Bind(wxEVT_TREE_ITEM_EXPANDING, &CFTPBrowserDlg::OnItemExpanding, this, ID_TREE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MakeNewFolder(); }, ID_NEW_FOLDER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(true); }, ID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(false); }, ID_CANCEL);
    // The close box and Escape cancel, which also stops the workers.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(false); });
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) Finish(false);
        else event.Skip();
    });

    images_ = MakeFTPBrowserImages();
    tree_->SetImageList(images_.get());
    const wxTreeItemId root = tree_->AddRoot(account_.host, IMAGE_SERVER, IMAGE_SERVER, new ItemFlags);
    (void)root;
    status_->SetLabel(Translate("Connecting to server.."));
    StartConnecting();
}

CFTPBrowserDlg::~CFTPBrowserDlg()
{
    if (controller_) controller_->Shutdown();
    tree_->SetImageList(nullptr);
}

void CFTPBrowserDlg::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_STATIC, Translate("Select an FTP folder")), 0, wxLEFT | wxRIGHT | wxTOP,
                10);
    status_ = new wxStaticText(this, wxID_STATIC, Translate("Idle"), wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    column->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    tree_ = new wxTreeCtrl(this, ID_TREE, wxDefaultPosition, wxSize(300, 300),
                           wxTR_HAS_BUTTONS | wxTR_SINGLE | wxTR_LINES_AT_ROOT | wxBORDER_SUNKEN);
    column->Add(tree_, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_NEW_FOLDER, Translate("Make New Folder")), 0, wxRIGHT, 5);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, ID_OK, Translate("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Translate("Cancel")));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(column);
}

wxString CFTPBrowserDlg::Status() const { return status_->GetLabel(); }

void CFTPBrowserDlg::StartConnecting()
{
    tree_->Disable();
    connected_ = false;
    connected_extra_ = 0;
    StartBusy();
    controller_ = std::make_unique<CFTPBrowserController>(this, log_, account_);
    if (!controller_->Connect()) {
        // No thread: answer as a failed connection would.
        auto* event = new CFTPBrowserEvent(EVT_FTP_BROWSER, FTP_BROWSER_CONNECTED);
        event->text = Translate("Unable to start the connection.");
        wxQueueEvent(this, event);
    }
}

void CFTPBrowserDlg::OnWorkerEvent(CFTPBrowserEvent& event)
{
    switch (event.GetId()) {
        case FTP_BROWSER_CONNECTED: OnConnected(event); break;
        case FTP_BROWSER_LISTED: OnListed(event); break;
        case FTP_BROWSER_FOLDER_MADE: OnFolderMade(event); break;
        case FTP_BROWSER_FAILED: OnFailed(event); break;
        default: break;
    }
}

void CFTPBrowserDlg::OnConnected(const CFTPBrowserEvent& event)
{
    if (event.connection >= 0) {
        if (event.connected) ++connected_extra_;
        return;
    }
    tree_->Enable();
    StopBusy();
    connected_ = event.connected;
    if (connected_) {
        status_->SetLabel(Translate("Connected"));
        controller_->StartExtraWorkers();
        current_ = pending_select_ = tree_->GetRootItem();
        StartBusy();
        RequestListing(current_);
        return;
    }
    controller_->Shutdown();
    if (!event.hostKeyFingerprint.empty()) {
        // Yes trusts exactly the key that was shown, and connects again.
        if (wxMessageBox(event.text, caption_, wxYES_NO | wxICON_WARNING, this) == wxYES) {
            account_.hostKeyPin = event.hostKeyFingerprint;
            StartConnecting();
        } else {
            controller_.reset();
            EndWith(wxID_CANCEL);
        }
        return;
    }
    if (event.hostKeyChanged) {
        wxMessageBox(event.text, caption_, wxOK | wxICON_ERROR, this);
        controller_.reset();
        EndWith(wxID_CANCEL);
        return;
    }
    const wxString question =
        Translate("Error connecting to FTP server:\n") + event.text + "\n" + Translate("Retry?");
    if (wxMessageBox(question, caption_, wxYES_NO | wxICON_QUESTION, this) == wxYES) {
        StartConnecting();
    } else {
        controller_.reset();
        EndWith(wxID_CANCEL);
    }
}

void CFTPBrowserDlg::OnListed(const CFTPBrowserEvent& event)
{
    const wxTreeItemId item = event.item;
    if (!item.IsOk()) return;
    // A folder asked for in the background and again when the user opened it is listed twice;
    // its children are added once.
    for (const ListingEntry& entry : FlagsOf(item).listed ? std::vector<ListingEntry>() : event.entries) {
        const bool link = entry.kind == ListingEntry::Link;
        tree_->AppendItem(item, entry.name, link ? IMAGE_LINK : IMAGE_FOLDER,
                          link ? IMAGE_LINK_SELECTED : IMAGE_FOLDER_SELECTED, new ItemFlags);
    }
    FlagsOf(item).listed = true;
    if (item == pending_select_) {
        StopBusy();
        status_->SetLabel(wxEmptyString);
        pending_select_ = wxTreeItemId();
        tree_->SelectItem(item);
    } else if (item == current_) {
        StopBusy();
    }
    if (item == tree_->GetRootItem()) {
        tree_->Expand(item);
        GuessWebRoot();
    }
    if (current_.IsOk()) RequestChildren(current_);
}

void CFTPBrowserDlg::OnFolderMade(const CFTPBrowserEvent& event)
{
    if (!event.item.IsOk()) return;
    tree_->AppendItem(event.item, event.text, IMAGE_FOLDER, IMAGE_FOLDER_SELECTED, new ItemFlags);
    tree_->Expand(event.item);
}

void CFTPBrowserDlg::OnFailed(const CFTPBrowserEvent& event)
{
    if (event.result == CURLE_REMOTE_ACCESS_DENIED && event.item.IsOk()) {
        tree_->SetItemImage(event.item, IMAGE_NO_ACCESS, wxTreeItemIcon_Normal);
        tree_->SetItemImage(event.item, IMAGE_NO_ACCESS, wxTreeItemIcon_Selected);
    }
    if (!event.shown) return;
    StopBusy();
    if (event.item == pending_select_) {
        pending_select_ = wxTreeItemId();
        status_->SetLabel(wxEmptyString);
    }
    wxMessageBox(event.text, "Setup", wxOK | wxICON_INFORMATION, this);
}

void CFTPBrowserDlg::OnSelectionChanged(wxTreeEvent& event)
{
    if (!connected_ || !event.GetItem().IsOk()) return;
    current_ = event.GetItem();
    RequestChildren(current_);
}

void CFTPBrowserDlg::OnItemActivated(wxTreeEvent& event)
{
    if (!connected_ || !event.GetItem().IsOk()) return;
    current_ = pending_select_ = event.GetItem();
    if (FlagsOf(current_).listed) {
        pending_select_ = wxTreeItemId();
        RequestChildren(current_);
        return;
    }
    RequestListing(current_);
    StartBusy();
}

void CFTPBrowserDlg::OnItemExpanding(wxTreeEvent& event)
{
    if (!connected_ || !event.GetItem().IsOk()) return;
    current_ = event.GetItem();
    RequestChildren(current_);
}

void CFTPBrowserDlg::RequestListing(const wxTreeItemId& item)
{
    ItemFlags& flags = FlagsOf(item);
    const bool is_current = item == current_;
    if (flags.requested && !is_current) return;
    flags.requested = true;
    if (is_current) status_->SetLabel(Translate("Listing ") + PathOf(item));
    FTPBrowserRequest request;
    request.kind = FTPBrowserRequest::List;
    request.path = PathOf(item);
    request.item = item;
    request.shown = is_current;
    controller_->Queue(request);
}

void CFTPBrowserDlg::RequestChildren(const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(item, cookie); child.IsOk();
         child = tree_->GetNextChild(item, cookie)) {
        if (!FlagsOf(child).requested) RequestListing(child);
    }
}

void CFTPBrowserDlg::GuessWebRoot()
{
    const wxTreeItemId root = tree_->GetRootItem();
    std::vector<wxTreeItemId> children;
    std::vector<wxString> names;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(root, cookie); child.IsOk();
         child = tree_->GetNextChild(root, cookie)) {
        children.push_back(child);
        names.push_back(tree_->GetItemText(child));
    }
    const int index = GuessWebRootIndex(names);
    if (index >= 0) tree_->SelectItem(children[index]);
}

void CFTPBrowserDlg::MakeNewFolder()
{
    if (!connected_) return;
    wxTreeItemId parent = tree_->GetSelection();
    if (!parent.IsOk()) parent = tree_->GetRootItem();
    const wxString parent_path = PathOf(parent);
    CFTPBrowserNewDlg dialog(this, wxEmptyString, parent_path, CFTPBrowserNewDlg::ID_DIALOG,
                             Translate("New FTP Folder"), wxDefaultPosition, wxSize(400, 300));
    if (dialog.ShowModal() != wxID_OK) return;
    FTPBrowserRequest request;
    request.kind = FTPBrowserRequest::MakeFolder;
    request.path = parent_path;
    request.name = dialog.Name();
    request.item = parent;
    request.shown = true;
    controller_->Queue(request);
}

void CFTPBrowserDlg::Finish(bool ok)
{
    wxBusyCursor busy;
    if (controller_) controller_->Shutdown();
    if (ok) {
        const wxTreeItemId selected = tree_->GetSelection();
        if (selected.IsOk()) result_path_ = PathOf(selected);
    }
    EndWith(ok ? wxID_OK : wxID_CANCEL);
}

void CFTPBrowserDlg::EndWith(int code)
{
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

wxString CFTPBrowserDlg::PathOf(const wxTreeItemId& item) const
{
    const wxTreeItemId root = tree_->GetRootItem();
    wxString path;
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = tree_->GetItemParent(at)) {
        path = "/" + tree_->GetItemText(at) + path;
    }
    return path.empty() ? wxString("/") : path;
}

wxTreeItemId CFTPBrowserDlg::FindChild(const wxTreeItemId& parent, const wxString& name) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree_->GetFirstChild(parent, cookie); child.IsOk();
         child = tree_->GetNextChild(parent, cookie)) {
        if (tree_->GetItemText(child) == name) return child;
    }
    return wxTreeItemId();
}

bool CFTPBrowserDlg::IsListed(const wxTreeItemId& item) const
{
    auto* flags = dynamic_cast<ItemFlags*>(tree_->GetItemData(item));
    return flags != nullptr && flags->listed;
}

CFTPBrowserDlg::ItemFlags& CFTPBrowserDlg::FlagsOf(const wxTreeItemId& item)
{
    auto* flags = static_cast<ItemFlags*>(tree_->GetItemData(item));
    if (flags == nullptr) {
        flags = new ItemFlags;
        tree_->SetItemData(item, flags);
    }
    return *flags;
}

void CFTPBrowserDlg::StartBusy()
{
    if (busy_++ == 0) {
        SetCursor(wxCursor(wxCURSOR_WAIT));
        tree_->SetCursor(wxCursor(wxCURSOR_WAIT));
    }
}

void CFTPBrowserDlg::StopBusy()
{
    if (busy_ == 0) return;
    if (--busy_ == 0) {
        SetCursor(wxNullCursor);
        tree_->SetCursor(wxNullCursor);
    }
}
