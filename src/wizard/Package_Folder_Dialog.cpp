/*
 * Builds the package folder name dialog from a name field and the OK/Cancel buttons. On OK it
 * turns the trimmed field into its stored form through the location rules before closing.
 */
#include "wizard/Package_Folder_Dialog.h"

#include "gui/GuiText.h"
#include "gui/NameDialogParts.h"
#include "platform/UrlEscaping.h"
#include "engine/local/LocationRules.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(Package_Folder_Dialog, wxDialog);

Package_Folder_Dialog::Package_Folder_Dialog(wxWindow* parent, const wxString& name, wxWindowID id,
                                             const wxString& title, const wxPoint& pos, const wxSize& size,
                                             long style)
    : wxDialog(parent, id, title, pos, size, style), name_(name)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    field_ = AddNameField(*this, *column, Tr("Package folder name"), ID_NAME, name, 250);
    AddOkCancel(*this, *column, ID_OK, ID_CANCEL);
    SetSizer(column);
    // The given size is the smallest; larger fonts grow the dialog instead of cutting it.
    SetMinSize(size);
    Fit();

    Bind(wxEVT_BUTTON, &Package_Folder_Dialog::OnOk, this, ID_OK);
}

void Package_Folder_Dialog::OnOk(wxCommandEvent&)
{
    wxString stored;
    // The stored form from the rules, not the typed text, becomes the accepted name.
    if (!location::PackageFolderNameFromField(Trim(field_->GetValue()), &stored)) {
        wxMessageBox(Tr("Please enter a valid name for the package folder.\n") +
                         Tr("The name can be empty or a short string like 'my_folder'."),
                     Tr("Validation Error"), wxOK | wxICON_EXCLAMATION, this);
        // Focus and selection go back to the field so the user can retype at once.
        field_->SetFocus();
        field_->SelectAll();
        return;
    }
    // Set only on success, so a rejected entry leaves the name the dialog was opened with.
    name_ = stored;
    EndModal(wxID_OK);
}
