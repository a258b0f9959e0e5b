#pragma once
// The Actions page. For now it only takes its place in the page order; its controls and work
// come with the page's own change. GUI thread.
#include "wizard/WizardOrderedPage.h"

class WizardPage_Actions : public WizardOrderedPage {
public:
    explicit WizardPage_Actions(MyWizard* wizard);

private:
    wxDECLARE_CLASS(WizardPage_Actions);
};
