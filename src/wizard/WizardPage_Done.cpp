#include "wizard/WizardPage_Done.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_Done, wxWizardPageSimple);

WizardPage_Done::WizardPage_Done(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Done)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
