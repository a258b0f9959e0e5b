#pragma once
// The licence page: shows the package's licence and lets the user go on only after accepting
// it. Shown when the licence document has a name. GUI thread.
#include "wizard/WizardOrderedPage.h"

class Wizard_Panel_License;
class wxWizardEvent;

class WizardPage_License : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10032 };
    explicit WizardPage_License(MyWizard* wizard);
    Wizard_Panel_License* Panel() const { return panel_; }

private:
    void OnPageChanged(wxWizardEvent& event);
    Wizard_Panel_License* panel_;

    wxDECLARE_CLASS(WizardPage_License);
};
