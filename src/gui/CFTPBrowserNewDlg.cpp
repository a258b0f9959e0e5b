/*
 * Builds the new-folder dialog (the parent path label, the name field, OK and Cancel) and checks
 * the name on OK. The dialog ends with wxID_OK only after IsValidNewFolderName accepts the
 * stripped text.
 */
#include "gui/CFTPBrowserNewDlg.h"

#include "gui/NameDialogParts.h"
#include "translation/Translate.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(CFTPBrowserNewDlg, wxDialog);

bool IsValidNewFolderName(const wxString& name)
{
    // Empty, "." and ".." are refused because they would name no new folder, or the parent or its
    // parent.
    if (name.empty() || name == "." || name == "..") return false;
    for (wxUniChar c : name) {
        const wxUint32 code = c.GetValue();
        // Any "/" would place the folder outside the parent, so "a/b" fails at '/'. Codes below
        // 0x20 and 0x7f are the ASCII control characters.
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
    // The label ends up as, for example, "Parent folder: /htdocs".
    parent_label_->SetLabel(Translate("Parent folder: ") + parent_path);
    column->Add(parent_label_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    field_ = AddNameField(*this, *column, Translate("New folder name"), ID_NAME, name, 300);
    AddOkCancel(*this, *column, ID_OK, ID_CANCEL);
    SetSizerAndFit(column);
    field_->SetFocus();

    Bind(wxEVT_BUTTON, &CFTPBrowserNewDlg::OnOk, this, ID_OK);
}

void CFTPBrowserNewDlg::OnOk(wxCommandEvent&)
{
    wxString name = field_->GetValue();
    // Both ends are stripped before the check, so "  new " is stored as "new". A name made only of
    // blanks becomes empty and is refused.
    name.Trim(true).Trim(false);
    if (!IsValidNewFolderName(name)) {
        wxMessageBox("Please enter a valid folder name and try again.", "Setup", wxOK | wxICON_INFORMATION, this);
        return;
    }
    // name_ changes only on an accepted OK. After Cancel, Name() still gives the name the
    // constructor got.
    name_ = name;
    EndModal(wxID_OK);
}
