#pragma once
// The FTP account page's controls: the login group (protocol, server address, port, user name,
// password; over SFTP also a key file with its passphrase and the SSH agent), the
// install-location group with Browse (the FTP folder browser) and Advanced, and the footer
// status line that shows the server test's progress. GUI thread.
#include "engine/remote/FtpAccountRules.h"
#include "state/FtpProtocol.h"
#include "wizard/Wizard_Panel_Location.h"

class wxCheckBox;
class wxChoice;

class Wizard_Panel_FTP_Account : public Wizard_Panel_Location {
public:
    enum {
        ID_HOST = 10000,
        ID_CHANGE = 10001,
        ID_USER = 10002,
        ID_PASSWORD = 10003,
        ID_FOLDER = 10004,
        ID_PORT = 10005,
        ID_ADVANCED = 10057,
        ID_BROWSE = 10083,
        ID_BROWSER = 10027,
        ID_PROTOCOL = 10006,
        ID_KEY_FILE = 10007,
        ID_CHOOSE_KEY = 10008,
        ID_PASSPHRASE = 10009,
        ID_AGENT = 10010,
    };

    // The footer while the page waits for the user.
    static const char* const kFooterText;

    Wizard_Panel_FTP_Account(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    // The fields, read trimmed.
    wxString Host() const;
    wxString PortText() const;
    wxString User() const;
    wxString Password() const;
    FtpProtocol Protocol() const;
    wxString KeyFile() const;
    // As typed: blanks at either end belong to it.
    wxString Passphrase() const;
    bool UseAgent() const;

    // The protocol as if chosen in the list: the port follows when it holds the other protocol's
    // default or nothing (a port the user typed stays), and the SSH login fields follow.
    void ChooseProtocol(FtpProtocol protocol);
    // The key file dialog's choice, as if taken with it.
    void ChooseKeyFile();

    // Fills the fields from the engine's settings (the port in decimal, the passphrase as the
    // password: from memory only).
    void FillFromSettings();
    // Editable fields with the normal background and enabled buttons, or read-only fields with
    // the button-face background and disabled buttons. The password and the key's passphrase
    // follow only when with_password is set.
    void SetFieldsEditable(bool editable, bool with_password);
    // Puts the text typed back into the port field (after the settings refilled it).
    void SetPortText(const wxString& text);
    // The keyboard to that field, its text selected for typing over (the password when the
    // field is read-only in this install mode).
    void FocusField(ftpaccount::Field field);
    void SetStatus(const wxString& text);
    wxString Status() const;
    // The warning under the login fields that the server offers no encryption; "" hides it.
    void SetEncryptionWarning(const wxString& text);
    wxString EncryptionWarning() const;

    // Browse: checks the user name and host, opens the FTP folder browser and takes its folder.
    void BrowseFolder();
    // Advanced: how the files reach the server (the installation's upload mode).
    void ChooseUploadMode();

private:
    wxTextCtrl* AddField(wxWindow* parent, wxSizer* grid, const wxString& label, int id, int width, long style = 0,
                         wxStaticText** label_text = nullptr);
    static void ShowEditable(wxTextCtrl* field, bool editable);
    // The SSH login fields are shown over SFTP only, the passphrase usable only with a key file.
    void UpdateSshFields();
    // After a row was shown or hidden: the page laid out anew, and the wizard as large as the
    // page needs now.
    void Relayout();

    wxTextCtrl* host_ = nullptr;
    wxTextCtrl* port_ = nullptr;
    wxTextCtrl* user_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxChoice* protocol_ = nullptr;
    wxStaticText* key_label_ = nullptr;
    wxTextCtrl* key_file_ = nullptr;
    wxStaticText* passphrase_label_ = nullptr;
    wxButton* choose_key_ = nullptr;
    wxTextCtrl* passphrase_ = nullptr;
    wxCheckBox* agent_ = nullptr;
    FtpProtocol shown_protocol_ = FtpProtocol::Ftp;  // the one the port followed last
    bool editable_ = true;
    // The server ("host:port") of the last folder browser and the SFTP host key trusted there.
    wxString browsed_server_;
    wxString browsed_host_key_;
    wxButton* advanced_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxStaticText* encryption_warning_ = nullptr;
    wxString encryption_text_;  // as given: the label holds it wrapped
};

