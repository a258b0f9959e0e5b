#pragma once
// Collects the user's contact details before an error report is sent. Shown modally on the
// GUI thread by SendErrorReport; ShowModal gives 5100 after "Send" (values stored, trimmed)
// and 5101 after "Cancel" (nothing stored).
#include <wx/dialog.h>

class wxTextCtrl;

class CContactDetailsDlg : public wxDialog {
public:
    enum { ID_NAME = 10000, ID_EMAIL = 10001, ID_TELEPHONE = 10002, ID_SEND = 10053, ID_CANCEL = 10054 };

    CContactDetailsDlg() = default;  // for creation by class name
    CContactDetailsDlg(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                const wxSize& size, long style);

    const wxString& GetContactName() const { return name_; }
    const wxString& GetEmail() const { return email_; }
    const wxString& GetTelephone() const { return telephone_; }

    // Removes leading and trailing blanks and unprintable characters.
    static wxString TrimContactValue(const wxString& value);

private:
    void CreateControls();
    void OnSend(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxString name_;
    wxString email_;
    wxString telephone_;
    wxTextCtrl* name_ctrl_ = nullptr;
    wxTextCtrl* email_ctrl_ = nullptr;
    wxTextCtrl* telephone_ctrl_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CContactDetailsDlg);
    wxDECLARE_EVENT_TABLE();
};
