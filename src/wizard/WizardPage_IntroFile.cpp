/*
 * Shows the package's installation notes, either inline as the localised version of the notes
 * document or, when the description marks them external, through the panel's external view. On
 * arrival the focus moves to Next; the changing handler only lets the event go on.
 */
#include "wizard/WizardPage_IntroFile.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "translation/localised_files.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel_Intro_File.h"

#include <wx/button.h>

wxIMPLEMENT_CLASS(WizardPage_IntroFile, wxWizardPageSimple);

WizardPage_IntroFile::WizardPage_IntroFile(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::IntroFile)
{
    panel_ = new Wizard_Panel_Intro_File(this, ID_PANEL, wizard);
    const package_description& description = wizard->Description();
    if (description.intro_file_external()) {
        panel_->ShowExternal();
    } else {
        // The document name from the description is turned into the localised document before the
        // panel shows it.
        panel_->ShowInline(wizard->Installer().LocalisedFiles().LocalisedDocument(description.intro_file()));
    }
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, [this](wxWizardEvent& e) {
        wizard_->NextButton()->SetFocus();
        e.Skip();
    });
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [](wxWizardEvent& e) { e.Skip(); });
}
