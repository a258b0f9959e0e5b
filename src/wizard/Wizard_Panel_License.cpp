/*
 * Builds the licence page: a wrapped instruction, the licence in a read-only rich text box that
 * takes the spare height, and a two-button radio group. The radio handlers switch the wizard's
 * Next button; Accepted reads the accept button's state.
 */
#include "wizard/Wizard_Panel_License.h"

#include "gui/DialogFit.h"
#include "gui/GuiText.h"
#include "wizard/MyWizard.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

Wizard_Panel_License::Wizard_Panel_License(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("License Agreement"),
                   wxTRANSLATE("Please read the following information before continuing")),
      wizard_(wizard)
{
    wxBoxSizer* sizer = ContentSizer();
    auto* instruction = new wxStaticText(Content(), wxID_STATIC, wxEmptyString);
    // The sentence is wrapped to the page's text width so that it breaks into lines that fit the
    // page.
    SetWrappedLabel(*instruction,
                    Tr("Please read the following License Agreement. You must agree to the terms before continuing."),
                    TextWrapWidth(*this));
    sizer->Add(instruction, 0, wxALL, 5);
    text_ = new wxTextCtrl(Content(), ID_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH | wxSUNKEN_BORDER);
    sizer->Add(text_, 1, wxEXPAND | wxALL, 5);
    // wxRB_GROUP starts a new group, and decline joins it, so selecting one button clears the
    // other.
    accept_ = new wxRadioButton(Content(), ID_ACCEPT, Tr("I &accept the agreement"), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
    decline_ = new wxRadioButton(Content(), ID_DECLINE, Tr("I &do not accept the agreement"));
    // Decline starts selected. Setting a value in code sends no radio event, so this line does not
    // disable Next itself; only a click on either button changes Next.
    decline_->SetValue(true);
    sizer->Add(accept_, 0, wxALL, 5);
    sizer->Add(decline_, 0, wxALL, 5);

    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { wizard_->NextButton()->Enable(); e.Skip(); }, ID_ACCEPT);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { wizard_->NextButton()->Disable(); e.Skip(); }, ID_DECLINE);
}

void Wizard_Panel_License::SetLicenceText(const wxString& text) { text_->SetValue(text); }
bool Wizard_Panel_License::Accepted() const { return accept_->GetValue(); }
