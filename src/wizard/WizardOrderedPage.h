#pragma once
// Base of the nine simple pages: the previous and next page come from the wizard's page-order
// rules, evaluated at the moment the toolkit asks (GUI thread), so the chain follows the
// settings as the user changes them.
#include "wizard/PageOrder.h"

#include <wx/wizard.h>

class CInstaller;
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
    // Presses the wizard's Next button as a click would (the page change runs at once, through
    // this page's page-changing handler even while the button is disabled).
    void PressNext();
    // Enables or disables Back, Next and Cancel together (while engine work runs).
    void EnableButtons(bool enable);

    // The engine. Pages reach it through this, not the wizard, in their destructors: the toolkit
    // destroys the pages after the wizard's own part is gone.
    CInstaller& Installer() const { return installer_; }

    MyWizard* wizard_;

private:
    CInstaller& installer_;
    WizardPageId id_;
};
