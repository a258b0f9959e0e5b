/*
 * Builds the FTP account page: a login box with protocol, host, port, user and password, SSH rows
 * shown only for SFTP, a red encryption warning, and the install folder group with an Advanced
 * button. The constructor creates the controls and binds the buttons, the protocol choice and the
 * key-file text to private handlers. FillFromSettings loads the installer's settings, and
 * SetFieldsEditable locks fields for the install mode. UpdateSshFields shows or hides the SFTP
 * rows and sets which SSH controls are enabled. shown_protocol_ remembers the protocol whose
 * default port may be in the port field, and BrowseFolder shares an SFTP host key trusted in the
 * browser with the installer.
 */
#include "wizard/Wizard_Panel_FTP_Account.h"

#include "engine/run/CInstaller.h"
#include "gui/CFTPBrowserDlg.h"
#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "package/package_description.h"
#include "engine/remote/FtpAccountRules.h"
#include "wizard/MyWizard.h"
#include "wizard/Upload_Mode_Dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <iterator>
#include <vector>

// Only marked for translation here; AddFooter translates it when it becomes the footer.
const char* const Wizard_Panel_FTP_Account::kFooterText =
    wxTRANSLATE("Click Next to continue, or Cancel to exit this program.");

namespace {
// The protocol list's entries, in this order.
const FtpProtocol kProtocols[] = {FtpProtocol::Ftp, FtpProtocol::Sftp};
// Index i of the choice stands for kProtocols[i], so both arrays must keep the same length and
// order.
const char* const kProtocolNames[] = {wxTRANSLATE("FTP"), wxTRANSLATE("SFTP (SSH)")};

int ProtocolIndex(FtpProtocol protocol)
{
    for (size_t i = 0; i < std::size(kProtocols); ++i)
        if (kProtocols[i] == protocol) return static_cast<int>(i);
    // A protocol missing from the list maps to index 0, FTP.
    return 0;
}
}  // namespace

Wizard_Panel_FTP_Account::Wizard_Panel_FTP_Account(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel_Location(parent, id, wizard, wxTRANSLATE("Remote Server Details"),
                            wxTRANSLATE("Enter the details of your FTP account and install location"), Words::Upload)
{
    auto* login = new wxStaticBoxSizer(wxVERTICAL, Content(), Tr("FTP login"));
    wxWindow* inner = login->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 5, 10);
    grid->AddGrowableCol(1);
    auto* protocol_label = new wxStaticText(inner, wxID_STATIC, Tr("&Protocol:"));
    grid->Add(protocol_label, 0, wxALIGN_CENTER_VERTICAL);
    protocol_ = new wxChoice(inner, ID_PROTOCOL);
    for (const char* name : kProtocolNames) protocol_->Append(Tr(name));
    protocol_->SetSelection(ProtocolIndex(FtpProtocol::Ftp));
    grid->Add(protocol_, 0);
    LinkLabel(protocol_label, protocol_);
    host_ = AddField(inner, grid, wxTRANSLATE("FTP server &address:"), ID_HOST, 200);
    port_ = AddField(inner, grid, wxTRANSLATE("FTP p&ort:"), ID_PORT, 70);
    // Digits only as typed (keys that edit or move, and shortcuts, pass); what arrives otherwise
    // (pasted) the core's port check refuses on Next.
    port_->SetMaxLength(5);
    // Printable keys other than digits are swallowed by not calling Skip. Control keys below
    // WXK_SPACE, Delete, special keys from WXK_START up and modified keys pass. For example, 'a'
    // is dropped, while '7', Backspace and the arrow keys go through.
    port_->Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        const bool printable = key >= WXK_SPACE && key != WXK_DELETE && key < WXK_START;
        if (!printable || event.HasModifiers() || (key >= '0' && key <= '9')) event.Skip();
    });
    user_ = AddField(inner, grid, wxTRANSLATE("FTP &username:"), ID_USER, 200);
    password_ = AddField(inner, grid, wxTRANSLATE("FTP pass&word:"), ID_PASSWORD, 200, wxTE_PASSWORD);

    // The SSH login: a key file (its passphrase asked as the password is) or the user's agent.
    key_label_ = new wxStaticText(inner, wxID_STATIC, Tr("SSH &key file:"));
    grid->Add(key_label_, 0, wxALIGN_CENTER_VERTICAL);
    auto* key_row = new wxBoxSizer(wxHORIZONTAL);
    key_file_ = new wxTextCtrl(inner, ID_KEY_FILE, wxEmptyString, wxDefaultPosition, wxSize(150, -1));
    key_row->Add(key_file_, 1, wxALIGN_CENTER_VERTICAL);
    LinkLabel(key_label_, key_file_);
    choose_key_ = new wxButton(inner, ID_CHOOSE_KEY, Tr("Choos&e..."));
    key_row->Add(choose_key_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    grid->Add(key_row, 0, wxEXPAND);
    passphrase_ =
        AddField(inner, grid, wxTRANSLATE("Key pa&ssphrase:"), ID_PASSPHRASE, 200, wxTE_PASSWORD, &passphrase_label_);
    // An empty cell keeps the checkbox in the value column, under the passphrase field.
    grid->AddSpacer(0);
    agent_ = new wxCheckBox(inner, ID_AGENT, Tr("Use &my SSH agent"));
    grid->Add(agent_, 0);
    login->Add(grid, 0, wxEXPAND | wxALL, 5);
    encryption_warning_ = new wxStaticText(inner, wxID_STATIC, wxEmptyString);
    encryption_warning_->SetForegroundColour(*wxRED);
    // The warning stays hidden until SetEncryptionWarning gives it non-empty text.
    encryption_warning_->Hide();
    login->Add(encryption_warning_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    ContentSizer()->Add(login, 0, wxEXPAND | wxRIGHT | wxTOP, 5);

    wxBoxSizer* field_row = AddLocationGroup(
        wxTRANSLATE("Install location on FTP server"), ID_CHANGE, ID_FOLDER, ID_BROWSE,
        wxTRANSLATE("This folder on the FTP server will contain the package folder.\nAn example might be 'public_html'."));
    advanced_ = new wxButton(LocationBox(), ID_ADVANCED, Tr("A&dvanced"));
    // Advanced goes into the row that AddLocationGroup returns, beside the folder field.
    field_row->Add(advanced_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);

    // Two pages follow this one before anything is installed.
    status_ = AddFooter(kFooterText);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFolder(); }, ID_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseUploadMode(); }, ID_ADVANCED);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseKeyFile(); }, ID_CHOOSE_KEY);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseProtocol(Protocol()); }, ID_PROTOCOL);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateSshFields(); }, ID_KEY_FILE);
    // At construction FTP is selected, so this hides the SSH rows. The wizard is not on screen
    // yet, so Relayout does not resize it.
    UpdateSshFields();
}

wxTextCtrl* Wizard_Panel_FTP_Account::AddField(wxWindow* parent, wxSizer* grid, const wxString& label, int id,
                                               int width, long style, wxStaticText** label_text_out)
{
    auto* label_text = new wxStaticText(parent, wxID_STATIC, Tr(label));
    grid->Add(label_text, 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), style);
    // Fields 200 pixels wide or more stretch with the growable column; the 70-pixel port field
    // keeps its width.
    grid->Add(field, 0, width >= 200 ? wxEXPAND : 0);
    LinkLabel(label_text, field);
    if (label_text_out) *label_text_out = label_text;
    return field;
}

wxString Wizard_Panel_FTP_Account::Host() const { return TrimmedValue(host_); }
wxString Wizard_Panel_FTP_Account::PortText() const { return TrimmedValue(port_); }
wxString Wizard_Panel_FTP_Account::User() const { return TrimmedValue(user_); }
wxString Wizard_Panel_FTP_Account::Password() const { return TrimmedValue(password_); }
FtpProtocol Wizard_Panel_FTP_Account::Protocol() const
{
    const int index = protocol_->GetSelection();
    // No selection (-1) or an index outside the list reads as FTP.
    return index >= 0 && index < static_cast<int>(std::size(kProtocols)) ? kProtocols[index] : FtpProtocol::Ftp;
}
wxString Wizard_Panel_FTP_Account::KeyFile() const { return TrimmedValue(key_file_); }
wxString Wizard_Panel_FTP_Account::Passphrase() const { return passphrase_->GetValue(); }
bool Wizard_Panel_FTP_Account::UseAgent() const { return agent_->GetValue(); }

void Wizard_Panel_FTP_Account::ChooseProtocol(FtpProtocol protocol)
{
    protocol_->SetSelection(ProtocolIndex(protocol));
    const wxString port = PortText();
    // The port is replaced only when the protocol really changes and the field is empty or still
    // holds the old protocol's default. A port that differs from that default stays as typed.
    if (protocol != shown_protocol_ &&
        (port.empty() || port == wxString::Format("%d", DefaultFtpPort(shown_protocol_))))
        port_->ChangeValue(wxString::Format("%d", DefaultFtpPort(protocol)));
    // Recorded after the comparison, so the next switch compares against this protocol's default.
    shown_protocol_ = protocol;
    UpdateSshFields();
}

void Wizard_Panel_FTP_Account::ChooseKeyFile()
{
    wxString folder = wxFileName(KeyFile()).GetPath();
    // With no key chosen yet, the dialog starts in the .ssh folder under the home folder.
    if (folder.empty()) folder = wxFileName::GetHomeDir() + "/.ssh";
    wxFileDialog dialog(this, Tr("Choose your SSH private key"), folder, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // Unlike ChangeValue, SetValue raises the text event bound to UpdateSshFields, so the
    // passphrase field follows the new path.
    key_file_->SetValue(dialog.GetPath());
    UpdateSshFields();
}

void Wizard_Panel_FTP_Account::UpdateSshFields()
{
    const bool sftp = Protocol() == FtpProtocol::Sftp;
    bool changed = false;
    for (wxWindow* row_part : std::initializer_list<wxWindow*>{key_label_, key_file_, choose_key_, passphrase_label_,
                                                               passphrase_, agent_}) {
        // Only controls whose visibility differs are toggled, so when nothing changes the relayout
        // is skipped.
        if (row_part->IsShown() == sftp) continue;
        row_part->Show(sftp);
        changed = true;
    }
    // These follow editable_ from SetFieldsEditable. The passphrase field is enabled only while a
    // key file is named.
    choose_key_->Enable(editable_);
    agent_->Enable(editable_);
    passphrase_->Enable(!KeyFile().empty());
    if (changed) Relayout();
}

void Wizard_Panel_FTP_Account::Relayout()
{
    Layout();
    // Before the wizard is on the screen its size is yet to be worked out from every page.
    if (IsShownOnScreen()) wizard_->UpdateMinimumSize();
}

void Wizard_Panel_FTP_Account::FillFromSettings()
{
    const engine_settings& settings = wizard_->Installer().Settings();
    host_->ChangeValue(settings.ftp_host);
    FolderField()->ChangeValue(settings.ftp_dir);
    user_->ChangeValue(settings.ftp_user);
    password_->ChangeValue(settings.ftp_password);
    // The port is stored as a number and written back as decimal text.
    port_->ChangeValue(wxString::Format("%d", settings.ftp_port));
    protocol_->SetSelection(ProtocolIndex(settings.ftp_protocol));
    // Set from the settings so that a later protocol switch compares the port against the loaded
    // protocol's default.
    shown_protocol_ = settings.ftp_protocol;
    key_file_->ChangeValue(settings.ssh_key_file);
    passphrase_->ChangeValue(settings.ssh_passphrase);
    agent_->SetValue(settings.ssh_agent);
    UpdateSshFields();
}

void Wizard_Panel_FTP_Account::SetPortText(const wxString& text) { port_->ChangeValue(text); }

void Wizard_Panel_FTP_Account::FocusField(ftpaccount::Field field)
{
    wxTextCtrl* target = nullptr;
    switch (field) {
    case ftpaccount::Field::Host: target = host_; break;
    case ftpaccount::Field::Port: target = port_; break;
    case ftpaccount::Field::User: target = user_; break;
    case ftpaccount::Field::Password: target = password_; break;
    case ftpaccount::Field::Folder: target = FolderField(); break;
    // Field::None leaves the focus where it is.
    case ftpaccount::Field::None: return;
    }
    // A field the install mode keeps read-only cannot be mended: the password can.
    if (!target->IsEditable()) target = password_;
    target->SetFocus();
    // Selecting the whole text lets the user's typing replace the value that was refused.
    target->SelectAll();
}

void Wizard_Panel_FTP_Account::SetFieldsEditable(bool editable, bool with_password)
{
    editable_ = editable;
    std::vector<wxTextCtrl*> fields = {host_, port_, user_, FolderField(), key_file_};
    // The password and passphrase are locked only when with_password is set, so a locked login can
    // still take a new password.
    if (with_password) {
        fields.push_back(password_);
        fields.push_back(passphrase_);
    }
    for (wxTextCtrl* field : fields) ShowEditable(field, editable);
    protocol_->Enable(editable);
    // Runs after editable_ is set, so the key button and agent box follow the new state.
    UpdateSshFields();
    ChangeButton()->Enable(editable);
    BrowseButton()->Enable(editable);
    advanced_->Enable(editable);
}

void Wizard_Panel_FTP_Account::ShowEditable(wxTextCtrl* field, bool editable)
{
    field->SetEditable(editable);
    // Read-only fields get the button-face colour so they look locked; Refresh repaints them at
    // once.
    field->SetBackgroundColour(wxSystemSettings::GetColour(editable ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
    field->Refresh();
}

void Wizard_Panel_FTP_Account::SetStatus(const wxString& text)
{
    status_->SetLabel(text);
    // A label of a different length changes the footer's size, so the page is laid out again.
    Layout();
}

wxString Wizard_Panel_FTP_Account::Status() const { return status_->GetLabel(); }

void Wizard_Panel_FTP_Account::SetEncryptionWarning(const wxString& text)
{
    encryption_text_ = text;
    encryption_warning_->SetLabel(text);
    // Wraps at 420 DIP scaled to the screen. Relayout follows because showing or hiding the
    // warning changes the page's height.
    encryption_warning_->Wrap(FromDIP(420));
    encryption_warning_->Show(!text.empty());
    Relayout();
}

wxString Wizard_Panel_FTP_Account::EncryptionWarning() const
{
    // Text is returned only while the warning is shown, so a hidden warning reads as empty.
    return encryption_warning_->IsShown() ? encryption_text_ : wxString();
}

void Wizard_Panel_FTP_Account::ChooseUploadMode()
{
    CInstaller& installer = wizard_->Installer();
    Upload_Mode_Dialog dialog(this, installer.Settings().upload_mode);
    // Cancel, or choosing the mode already set, leaves the installer untouched.
    if (dialog.ShowModal() != wxID_OK || dialog.Mode() == installer.Settings().upload_mode) return;
    installer.SetUploadMode(dialog.Mode());
}

void Wizard_Panel_FTP_Account::BrowseFolder()
{
    const wxString user = User();
    const wxString password = Password();
    const wxString host = Host();
    const wxString caption = wizard_->Description().package_name();
    // The login's checks (the folder is what Browse is to find); the port as typed: the one
    // stored may belong to the server of an earlier Next.
    const ftpaccount::Problem problem = ftpaccount::Check(host, PortText(), user, wxString());
    if (problem) {
        wxMessageBox(problem.message, caption, wxOK | wxICON_EXCLAMATION, this);
        // Focus moves to the field the problem names, or to the password if that field is
        // read-only.
        FocusField(problem.field);
        return;
    }
    FTPBrowserAccount account;
    account.host = host;
    account.user = user;
    account.password = password;
    account.protocol = Protocol();
    // The port starts at the protocol's default and is then read from the typed text.
    account.port = DefaultFtpPort(account.protocol);
    ftpaccount::PortFromText(PortText(), &account.port);
    // A key such as "h:2200" for host h and port 2200, compared against the last browsed server
    // and the stored settings.
    const wxString server = host + wxString::Format(":%d", account.port);
    if (account.protocol == FtpProtocol::Sftp) {
        account.keyFile = KeyFile();
        account.passphrase = Passphrase();
        account.useAgent = UseAgent();
        // A host key trusted before for this server, here or by the server test, is not asked
        // about again.
        const engine_settings& settings = wizard_->Installer().Settings();
        if (server == browsed_server_) account.hostKeyPin = browsed_host_key_;
        else if (server == settings.ftp_host + wxString::Format(":%d", settings.ftp_port))
            account.hostKeyPin = settings.sftp_host_key;
    }
    CFTPBrowserDlg browser(this, &wizard_->Installer().Log(), account, "/", caption, ID_BROWSER,
                           Tr("Browse for FTP folder"), wxDefaultPosition, wxSize(400, 300));
    const int code = browser.ShowModal();
    // Recorded whatever the dialog returns, so browsing the same server again reuses the pin even
    // after Cancel.
    browsed_server_ = server;
    browsed_host_key_ = browser.HostKeyPin();
    // Trusted in the browser: the server test takes it without asking again.
    if (!browsed_host_key_.empty() && browsed_host_key_ != account.hostKeyPin)
        wizard_->Installer().TrustSftpHostKey(browsed_host_key_);
    if (code != wxID_OK) return;
    wxString folder = browser.ResultPath();
    // The leading slash is dropped so the folder is relative, as the hint shows: "/public_html"
    // becomes "public_html".
    if (folder.StartsWith("/")) folder.erase(0, 1);
    FolderField()->ChangeValue(folder);
}
