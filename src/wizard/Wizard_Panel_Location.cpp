/*
 * Holds the location group shared by both location pages. A subclass constructor calls
 * AddLocationGroup once. That call creates the box, the info text, Change, the folder label, the
 * folder field and Browse, and binds Change to ChangePackageFolder. Every other member
 * dereferences those pointers, so the group must exist before any of them is called.
 * ApplyLocationTexts sets the info text, the label and whether Change is visible from the engine's
 * package folder name and the package description. ChangePackageFolder runs it again after its
 * dialog closes.
 */
#include "wizard/Wizard_Panel_Location.h"

#include "engine/run/CInstaller.h"
#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
#include "wizard/MyWizard.h"
#include "wizard/Package_Folder_Dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxString TrimmedValue(const wxTextCtrl* field) { return Trim(field->GetValue()); }

Wizard_Panel_Location::Wizard_Panel_Location(wxWindow* parent, wxWindowID id, MyWizard* wizard,
                                             const wxString& title, const wxString& subtitle, Words words)
    : Wizard_Panel(parent, id, wizard->Description(), title, subtitle), wizard_(wizard), words_(words)
{
}

wxBoxSizer* Wizard_Panel_Location::AddLocationGroup(const wxString& box_title, int change_id, int folder_id,
                                                    int browse_id, const wxString& folder_tooltip)
{
    // The controls inside the group are created as children of the static box, not of the content
    // window, because wxStaticBoxSizer expects that.
    box_ = new wxStaticBoxSizer(wxVERTICAL, Content(), Tr(box_title));
    wxWindow* inner = box_->GetStaticBox();

    auto* info_row = new wxBoxSizer(wxHORIZONTAL);
    // The text is formatted with the folder name as it stands now. ApplyLocationTexts later
    // replaces it with wording that depends on whether a name is set.
    info_ = new wxStaticText(inner, wxID_STATIC,
                             wxString::Format(Tr("This installer will create a folder called '%s'"),
                                              wizard_->Installer().Settings().package_folder_name));
    info_row->Add(info_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    change_ = new wxButton(inner, change_id, Tr("Chan&ge"));
    info_row->Add(change_, 0, wxALIGN_CENTER_VERTICAL);
    box_->Add(info_row, 0, wxEXPAND | wxALL, 5);

    // The upload wording stands on both pages until ApplyLocationTexts picks the wording from
    // words_.
    folder_label_ = new wxStaticText(inner, wxID_STATIC, Tr("Upload files &into folder:"));
    if (!folder_tooltip.empty()) folder_label_->SetToolTip(Tr(folder_tooltip));
    box_->Add(folder_label_, 0, wxLEFT | wxRIGHT | wxTOP, 5);

    auto* field_row = new wxBoxSizer(wxHORIZONTAL);
    folder_ = new wxTextCtrl(inner, folder_id, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    field_row->Add(folder_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    browse_ = new wxButton(inner, browse_id, Tr("B&rowse"));
    LinkLabel(folder_label_, folder_);
    field_row->Add(browse_, 0, wxALIGN_CENTER_VERTICAL);
    box_->Add(field_row, 0, wxEXPAND | wxALL, 5);

    ContentSizer()->Add(box_, 0, wxEXPAND | wxRIGHT | wxTOP | wxBOTTOM, 5);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangePackageFolder(); }, change_id);
    return field_row;
}

wxWindow* Wizard_Panel_Location::LocationBox() const { return box_->GetStaticBox(); }

wxString Wizard_Panel_Location::FolderValue() const { return TrimmedValue(folder_); }

void Wizard_Panel_Location::ApplyLocationTexts()
{
    const wxString& name = wizard_->Installer().Settings().package_folder_name;
    const package_description& description = wizard_->Description();
    // How Change's visibility is decided: with a folder name such as "shop", Change stays shown
    // unless the description forbids changing it. With an empty name, Change is also hidden when
    // the description's own package folder name is empty. So an empty name together with an empty
    // description name hides it even when changing is allowed.
    bool show_change = true;
    if (!name.empty()) {
        info_->SetLabel(wxString::Format(Tr("This installer will create an install folder called '%s'"), name));
        folder_label_->SetLabel(Tr("Create install folder &in:"));
    } else {
        const bool upload = words_ == Words::Upload;
        folder_label_->SetLabel(upload ? Tr("Upload files &into folder:") : Tr("Save files &into folder:"));
        info_->SetLabel(upload ? Tr("This installer will upload files and folders to the location specified below.")
                               : Tr("This installer will save files and folders into the location specified below."));
        if (description.package_folder_name().empty()) show_change = false;
    }
    if (!description.folder_name_changeable()) show_change = false;
    change_->Show(show_change);
    // Showing or hiding Change and relabelling change sizes. The group, the content and the page
    // are therefore laid out in that order, inner to outer.
    box_->Layout();
    Content()->Layout();
    Layout();
}

void Wizard_Panel_Location::ChangePackageFolder()
{
    CInstaller& installer = wizard_->Installer();
    // The dialog opens with the name the engine holds now.
    Package_Folder_Dialog dialog(this, installer.Settings().package_folder_name, Package_Folder_Dialog::ID_DIALOG,
                                 Tr("Package Folder"), wxDefaultPosition, wxSize(300, 150));
    if (dialog.ShowModal() == wxID_OK) {
        // Only OK stores the name; Cancel keeps the old one.
        installer.SetPackageFolderName(dialog.Name());
    }
    ApplyLocationTexts();
}
