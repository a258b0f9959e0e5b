#pragma once
// Base of the nine simple pages: the previous and next page come from the wizard's page-order
// rules, evaluated at the moment the toolkit asks (GUI thread), so the chain follows the
// settings as the user changes them.
#include "wizard/PageOrder.h"

#include <wx/wizard.h>

class MyWizard;

class WizardOrderedPage : public wxWizardPageSimple {
public:
    WizardOrderedPage(MyWizard* wizard, WizardPageId id);

    wxWizardPage* GetPrev() const override;
    wxWizardPage* GetNext() const override;
    WizardPageId PageId() const { return id_; }

protected:
    // Puts the page's generated panel into the page: a vertical sizer, expanding, initial
    // size 100 x 80.
    void PlacePanel(wxWindow* panel);
    // Presses Next for the user: a click of the wizard's Next button, handled after this event.
    void PressNext();

    MyWizard* wizard_;

private:
    WizardPageId id_;
};
