#pragma once
// The FTP account page's controls: the login group (server address, port, user name, password),
// the install-location group with Browse (the FTP folder browser) and Advanced, and the footer
// status line that shows the server test's progress. GUI thread.
#include "engine/remote/FtpAccountRules.h"
#include "wizard/Wizard_Panel_Location.h"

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
    };

    // The footer while the page waits for the user.
    static const char* const kFooterText;

    Wizard_Panel_FTP_Account(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    // The fields, read trimmed.
    wxString Host() const;
    wxString PortText() const;
    wxString User() const;
    wxString Password() const;

    // Fills the fields from the engine's settings (the port in decimal).
    void FillFromSettings();
    // Editable fields with the normal background and enabled buttons, or read-only fields with
    // the button-face background and disabled buttons. The password follows only when
    // with_password is set.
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
    wxTextCtrl* AddField(wxWindow* parent, wxSizer* grid, const wxString& label, int id, int width, long style = 0);

    wxTextCtrl* host_ = nullptr;
    wxTextCtrl* port_ = nullptr;
    wxTextCtrl* user_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxButton* advanced_ = nullptr;
    wxStaticText* status_ = nullptr;
    wxStaticText* encryption_warning_ = nullptr;
    wxString encryption_text_;  // as given: the label holds it wrapped
};

