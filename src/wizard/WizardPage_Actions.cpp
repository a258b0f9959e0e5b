#include "wizard/WizardPage_Actions.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_Actions, wxWizardPageSimple);

WizardPage_Actions::WizardPage_Actions(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Actions)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
