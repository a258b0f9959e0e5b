#pragma once
// The HTTP page. For now it only takes its place in the page order; its controls and work
// come with the page's own change. GUI thread.
#include "wizard/WizardOrderedPage.h"

class WizardPage_HTTP : public WizardOrderedPage {
public:
    explicit WizardPage_HTTP(MyWizard* wizard);

private:
    wxDECLARE_CLASS(WizardPage_HTTP);
};
