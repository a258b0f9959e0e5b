#include "gui/CFTPBrowserNewDlg.h"

#include "translation/Translate.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(CFTPBrowserNewDlg, wxDialog);

bool IsValidNewFolderName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (wxUniChar c : name) {
        const wxUint32 code = c.GetValue();
        if (c == '/' || code < 0x20 || code == 0x7f) return false;
    }
    return true;
}

CFTPBrowserNewDlg::CFTPBrowserNewDlg(wxWindow* parent, const wxString& name, const wxString& parent_path,
                                     wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxDialog(parent, id, title, pos, size, style), name_(name), parent_path_(parent_path)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    parent_label_ = new wxStaticText(this, wxID_STATIC, Translate("Parent folder:"));
    parent_label_->SetLabel(Translate("Parent folder: ") + parent_path);
    column->Add(parent_label_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(new wxStaticText(this, wxID_STATIC, Translate("New folder name")), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    field_ = new wxTextCtrl(this, ID_NAME, name, wxDefaultPosition, wxSize(300, -1));
    column->Add(field_, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, ID_OK, Translate("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Translate("Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 5);
    SetSizerAndFit(column);
    SetEscapeId(ID_CANCEL);
    field_->SetFocus();

    Bind(wxEVT_BUTTON, &CFTPBrowserNewDlg::OnOk, this, ID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CANCEL);
}

void CFTPBrowserNewDlg::OnOk(wxCommandEvent&)
{
    wxString name = field_->GetValue();
    name.Trim(true).Trim(false);
    if (!IsValidNewFolderName(name)) {
        wxMessageBox("Please enter a valid folder name and try again.", "Setup", wxOK | wxICON_INFORMATION, this);
        return;
    }
    name_ = name;
    EndModal(wxID_OK);
}
