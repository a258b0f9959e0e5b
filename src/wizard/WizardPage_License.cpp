/*
 * Shows the localised licence and lets Next be pressed only while the panel reports the licence as
 * accepted. The focus goes to decline only on the first licence showing in the process.
 */
#include "wizard/WizardPage_License.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "translation/localised_files.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel_License.h"

#include <wx/button.h>
#include <wx/radiobut.h>

wxIMPLEMENT_CLASS(WizardPage_License, wxWizardPageSimple);

namespace {
// The decline choice gets the focus only on the very first showing of a licence page.
bool g_licence_page_shown = false;
}  // namespace

WizardPage_License::WizardPage_License(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::License)
{
    panel_ = new Wizard_Panel_License(this, ID_PANEL, wizard);
    panel_->SetLicenceText(
        wizard->Installer().LocalisedFiles().LocalisedDocument(wizard->Description().licence()));
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_License::OnPageChanged, this);
}

void WizardPage_License::OnPageChanged(wxWizardEvent& event)
{
    if (!g_licence_page_shown) {
        g_licence_page_shown = true;
        panel_->DeclineButton()->SetFocus();
    }
    // Next follows the accepted state on each arrival.
    wizard_->NextButton()->Enable(panel_->Accepted());
    event.Skip();
}
