#pragma once
// The Install_Loc page. For now it only takes its place in the page order; its controls and work
// come with the page's own change. GUI thread.
#include "wizard/WizardOrderedPage.h"

class WizardPage_Install_Loc : public WizardOrderedPage {
public:
    explicit WizardPage_Install_Loc(MyWizard* wizard);

private:
    wxDECLARE_CLASS(WizardPage_Install_Loc);
};
