#pragma once
// The installation-type page: local or remote installation. Leaving it sets the engine's
// remote flag. Shown when the package offers a local installation. GUI thread.
#include "wizard/WizardOrderedPage.h"

class Wizard_Panel_Local_Remote;

class WizardPage_Local_Remote : public WizardOrderedPage {
public:
    enum { ID_PANEL = 10042 };
    explicit WizardPage_Local_Remote(MyWizard* wizard);
    bool LocalChosen() const;
    Wizard_Panel_Local_Remote* Panel() const { return panel_; }

private:
    Wizard_Panel_Local_Remote* panel_;

    wxDECLARE_CLASS(WizardPage_Local_Remote);
};
