#include "wizard/Package_Folder_Dialog.h"

#include "gui/GuiText.h"
#include "platform/UrlEscaping.h"
#include "wizard/LocationRules.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(Package_Folder_Dialog, wxDialog);

Package_Folder_Dialog::Package_Folder_Dialog(wxWindow* parent, const wxString& name, wxWindowID id,
                                             const wxString& title, const wxPoint& pos, const wxSize& size,
                                             long style)
    : wxDialog(parent, id, title, pos, size, style), name_(name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_STATIC, Tr("Package folder name")), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    field_ = new wxTextCtrl(this, ID_NAME, name, wxDefaultPosition, wxSize(250, -1));
    column->Add(field_, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, ID_OK, Tr("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Tr("Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(column);
    // The given size is the smallest; larger fonts grow the dialog instead of cutting it.
    SetMinSize(size);
    Fit();
    SetEscapeId(ID_CANCEL);

    Bind(wxEVT_BUTTON, &Package_Folder_Dialog::OnOk, this, ID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CANCEL);
}

void Package_Folder_Dialog::OnOk(wxCommandEvent&)
{
    wxString stored;
    if (!location::PackageFolderNameFromField(Trim(field_->GetValue()), &stored)) {
        wxMessageBox(Tr("Please enter a valid name for the package folder.\n") +
                         Tr("The name can be empty or a short string like 'my_folder'."),
                     Tr("Validation Error"), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    name_ = stored;
    EndModal(wxID_OK);
}
