#pragma once
// Edits the package folder name (the folder the installation creates inside the chosen
// location). OK validates the name and keeps the dialog open with a message when it is not
// fit; the accepted name is held until the dialog is destroyed. Opened modally by both location
// pages. GUI thread.
#include <wx/dialog.h>

class wxTextCtrl;

class Package_Folder_Dialog : public wxDialog {
public:
    enum { ID_DIALOG = 10085, ID_NAME = 10000, ID_OK = 10087, ID_CANCEL = 10088 };

    Package_Folder_Dialog(wxWindow* parent, const wxString& name, wxWindowID id = ID_DIALOG,
                          const wxString& title = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxSize(300, 150),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    // The accepted name, valid after OK.
    const wxString& Name() const { return name_; }
    wxTextCtrl* NameField() const { return field_; }

private:
    void OnOk(wxCommandEvent& event);

    wxTextCtrl* field_ = nullptr;
    wxString name_;

    wxDECLARE_CLASS(Package_Folder_Dialog);
};
