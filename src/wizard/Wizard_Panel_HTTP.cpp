/*
 * Builds the web server page by stacking rows in the content sizer: a globe picture beside the
 * note, the instructions label, the labelled address field, the not-running check box and a status
 * label. The check box enables and disables the address field. SetAddressEditable separately
 * switches the field between editable and read-only. The two states are independent, so the field
 * can be enabled but read-only. Of the setters, only SetInstructions lays the page out again.
 */
#include "wizard/Wizard_Panel_HTTP.h"

#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPictures.h"
#include "wizard/Wizard_Intro_Panel.h"

#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

Wizard_Panel_HTTP::Wizard_Panel_HTTP(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("Web Server Settings"),
                   wxTRANSLATE("Please enter the URL corresponding to the install location"))
{
    Header()->SetId(ID_HEADER);
    wxBoxSizer* sizer = ContentSizer();

    auto* note = new wxBoxSizer(wxHORIZONTAL);
    note->Add(new wxStaticBitmap(Content(), wxID_STATIC, GlobePicture()), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    note->Add(new wxStaticText(Content(), wxID_STATIC, Tr("This installer needs a web server for some tasks")), 0,
              wxALIGN_CENTER_VERTICAL);
    sizer->Add(note, 0, wxALL, 5);

    instructions_ = new wxStaticText(Content(), wxID_STATIC, Tr("Instructions"));
    sizer->Add(instructions_, 0, wxALL | wxEXPAND, 5);

    auto* address_label = new wxStaticText(Content(), wxID_STATIC, Tr("Install location &URL:"));
    sizer->Add(address_label, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    address_ = new wxTextCtrl(Content(), ID_URL, wxEmptyString);
    LinkLabel(address_label, address_);
    sizer->Add(address_, 0, wxALL | wxEXPAND, 5);

    not_running_ = new wxCheckBox(Content(), ID_NOT_RUNNING, Tr("My &web server is not running yet"));
    sizer->Add(not_running_, 0, wxALL, 5);

    status_ = new wxStaticText(Content(), wxID_STATIC, Tr("Action being carried out by page"));
    sizer->Add(status_, 0, wxALL | wxEXPAND, 5);

    // The address is enabled exactly when the box is unchecked. This matches the start state: the
    // box is unchecked and the field enabled. Skip passes the click on to any other handler bound
    // to it.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        address_->Enable(!not_running_->GetValue());
        e.Skip();
    }, ID_NOT_RUNNING);
}

void Wizard_Panel_HTTP::SetInstructions(const wxString& text)
{
    instructions_->SetLabel(text);
    // New instructions can take a different number of lines, so the label's height and the rows
    // below it must be placed again.
    Layout();
}

wxString Wizard_Panel_HTTP::Instructions() const { return instructions_->GetLabel(); }

void Wizard_Panel_HTTP::SetStatus(const wxString& text) { status_->SetLabel(text); }
wxString Wizard_Panel_HTTP::Status() const { return status_->GetLabel(); }

void Wizard_Panel_HTTP::SetAddressEditable(bool editable)
{
    address_->SetEditable(editable);
    // SetEditable does not change how the field looks. The background colour shows the state:
    // window colour when editable, button face when read-only. Refresh repaints it at once.
    address_->SetBackgroundColour(
        wxSystemSettings::GetColour(editable ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE));
    address_->Refresh();
}
