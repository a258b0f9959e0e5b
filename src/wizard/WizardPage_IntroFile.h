#pragma once
// The installation-notes page: the package's notes inline, or a View button that opens them
// outside the wizard so they can stay open. Shown when the notes document has a name.
// GUI thread.
#include "wizard/WizardOrderedPage.h"

class Wizard_Panel_Intro_File;
class wxWizardEvent;

class WizardPage_IntroFile : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10014 };
    explicit WizardPage_IntroFile(MyWizard* wizard);
    Wizard_Panel_Intro_File* Panel() const { return panel_; }

private:
    Wizard_Panel_Intro_File* panel_;

    wxDECLARE_CLASS(WizardPage_IntroFile);
};
