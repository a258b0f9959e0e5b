#pragma once
// Asks for login details: a web site's user name and password (web-site mode) or the password
// of a saved FTP account (FTP-account mode). It only collects them; the caller stores them and
// retries. GUI thread; ShowModal gives 5100 (OK) or 5101 (Cancel).
#include <wx/dialog.h>

class CInstaller;
class package_description;
class wxTextCtrl;

class CHTTPAuthDlg : public wxDialog {
public:
    enum { ID_USER = 10023, ID_PASSWORD = 10080, ID_OK = 10000, ID_CANCEL = 10001 };

    // package_title: the package's title (the dialog is titled "<title> Setup"); user and
    // password: the FTP details of the install settings, offered as the first guess.
    CHTTPAuthDlg(wxWindow* parent, const wxString& package_title, const wxString& user,
                 const wxString& password, bool ftp_mode, wxWindowID id = 10022,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // The callers' form: the offered details come from the engine's install settings, the title
    // from the package (title is not used).
    CHTTPAuthDlg(wxWindow* parent, CInstaller* installer, package_description* description, bool ftp_mode,
                 wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);

    // Valid after 5100; empty after Cancel.
    const wxString& GetUser() const { return user_; }
    const wxString& GetPassword() const { return password_; }

private:
    void CreateControls(const wxString& user, const wxString& password);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    bool ftp_mode_;
    wxString user_;
    wxString password_;
    wxTextCtrl* user_ctrl_ = nullptr;
    wxTextCtrl* password_ctrl_ = nullptr;
};
