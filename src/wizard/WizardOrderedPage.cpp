/*
 * Shared base of the ordered wizard pages. Back and Next ask the wizard for the neighbouring page
 * by this page's id on every call, and the helpers place a page's panel, press Next from code and
 * switch the three wizard buttons together.
 */
#include "wizard/WizardOrderedPage.h"

#include "wizard/MyWizard.h"

#include <wx/button.h>
#include <wx/sizer.h>

WizardOrderedPage::WizardOrderedPage(MyWizard* wizard, WizardPageId id)
    : wxWizardPageSimple(wizard), wizard_(wizard), installer_(wizard->Installer()), id_(id)
{
    // A page whose controls cannot take the focus (the progress page) is no tab stop itself.
    m_container.DisableSelfFocus();
}

// Nothing is cached here: the wizard's page-order rules give the answer at the moment of the call.
wxWizardPage* WizardOrderedPage::GetPrev() const { return wizard_->PreviousPage(id_); }
wxWizardPage* WizardOrderedPage::GetNext() const { return wizard_->NextPage(id_); }

void WizardOrderedPage::PlacePanel(wxWindow* panel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    panel->SetMinSize(wxSize(100, 80));
    SetSizer(sizer);
}

void WizardOrderedPage::PressNext()
{
    wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
    // The wizard tells Next from Back by the event's object, so the object must be the Next button
    // and not this page.
    click.SetEventObject(wizard_->NextButton());
    // ProcessEvent handles the event synchronously, so the page change is complete when PressNext
    // returns.
    wizard_->GetEventHandler()->ProcessEvent(click);
}

// Back, Next and Cancel take the same state, so a caller cannot leave one of them enabled by
// mistake.
void WizardOrderedPage::EnableButtons(bool enable)
{
    wizard_->NextButton()->Enable(enable);
    wizard_->BackButton()->Enable(enable);
    wizard_->CancelButton()->Enable(enable);
}
