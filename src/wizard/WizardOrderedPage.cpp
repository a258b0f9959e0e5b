#include "wizard/WizardOrderedPage.h"

#include "wizard/MyWizard.h"

WizardOrderedPage::WizardOrderedPage(MyWizard* wizard, WizardPageId id)
    : wxWizardPageSimple(wizard), wizard_(wizard), id_(id)
{
}

wxWizardPage* WizardOrderedPage::GetPrev() const { return wizard_->PreviousPage(id_); }
wxWizardPage* WizardOrderedPage::GetNext() const { return wizard_->NextPage(id_); }
