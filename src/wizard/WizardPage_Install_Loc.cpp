#include "wizard/WizardPage_Install_Loc.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_Install_Loc, wxWizardPageSimple);

WizardPage_Install_Loc::WizardPage_Install_Loc(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Install_Loc)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
