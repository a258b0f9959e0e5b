/*
 * Lets the user choose a local or a remote installation; Next is always enabled on arrival, and
 * leaving the page in either direction tells the installer whether the installation is remote.
 */
#include "wizard/WizardPage_Local_Remote.h"

#include "engine/run/CInstaller.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel_Local_Remote.h"

#include <wx/button.h>

wxIMPLEMENT_CLASS(WizardPage_Local_Remote, wxWizardPageSimple);

WizardPage_Local_Remote::WizardPage_Local_Remote(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::Local_Remote)
{
    panel_ = new Wizard_Panel_Local_Remote(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, [this](wxWizardEvent& e) {
        wizard_->NextButton()->Enable();
        e.Skip();
    });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent& e) {
        // Remote is the opposite of the local choice.
        wizard_->Installer().ChooseRemote(!panel_->LocalChosen());
        e.Skip();
    });
}

bool WizardPage_Local_Remote::LocalChosen() const { return panel_->LocalChosen(); }
