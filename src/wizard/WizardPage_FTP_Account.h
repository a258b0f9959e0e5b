#pragma once
// The FTP_Account page. For now it only takes its place in the page order; its controls and work
// come with the page's own change. GUI thread.
#include "wizard/WizardOrderedPage.h"

class WizardPage_FTP_Account : public WizardOrderedPage {
public:
    explicit WizardPage_FTP_Account(MyWizard* wizard);

private:
    wxDECLARE_CLASS(WizardPage_FTP_Account);
};
