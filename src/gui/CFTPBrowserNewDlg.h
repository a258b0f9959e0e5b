#pragma once
// Asks for the name of a new folder inside the parent folder the FTP folder browser shows.
// OK accepts a name, stripped of blanks at both ends, that stays inside the parent: not empty,
// no "/", not "." or "..", no control characters. GUI thread; 5100 OK, 5101 Cancel.
#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CFTPBrowserNewDlg : public wxDialog {
public:
    enum { ID_DIALOG = 10030, ID_NAME = 10032, ID_OK = 10000, ID_CANCEL = 10001 };

    CFTPBrowserNewDlg(wxWindow* parent, const wxString& name, const wxString& parent_path,
                      wxWindowID id = ID_DIALOG, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    // The accepted name, after OK.
    const wxString& Name() const { return name_; }
    wxTextCtrl* NameField() const { return field_; }

private:
    void OnOk(wxCommandEvent& event);

    wxString name_;
    wxString parent_path_;
    wxStaticText* parent_label_ = nullptr;
    wxTextCtrl* field_ = nullptr;

    wxDECLARE_CLASS(CFTPBrowserNewDlg);
};

// The rule of the dialog's OK: true when name (already stripped) may be made inside the parent.
bool IsValidNewFolderName(const wxString& name);
