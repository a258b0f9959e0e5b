#include "wizard/WizardPage_HTTP.h"

#include <wx/sizer.h>

wxIMPLEMENT_CLASS(WizardPage_HTTP, wxWizardPageSimple);

WizardPage_HTTP::WizardPage_HTTP(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::HTTP)
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
