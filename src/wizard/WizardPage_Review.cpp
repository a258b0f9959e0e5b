#include "wizard/WizardPage_Review.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_Review, wxWizardPageSimple);

WizardPage_Review::WizardPage_Review(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Review)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
