#pragma once
// The text editor of the configuration tool: one multi-line text control that fills the dialog,
// and OK / Cancel. The value is set before the dialog is shown and read after OK; line ends
// come back as the file had them (EditorText). GUI thread.
#include "config/EditorText.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CEditor : public wxDialog {
public:
    enum { ID_TEXT = 10070, ID_OK = 10071, ID_CANCEL = 10072 };

    CEditor(wxWindow* parent, wxWindowID id = 10069, const wxString& title = wxString(),
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 500),
            long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    void SetValue(const wxString& text);
    wxString GetValue() const;
    wxTextCtrl* TextControl() const { return text_; }

private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxTextCtrl* text_ = nullptr;
    EditorText shown_{wxString()};

    wxDECLARE_CLASS(CEditor);
};
