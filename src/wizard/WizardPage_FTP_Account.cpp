#include "wizard/WizardPage_FTP_Account.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_FTP_Account, wxWizardPageSimple);

WizardPage_FTP_Account::WizardPage_FTP_Account(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::FTP_Account)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
