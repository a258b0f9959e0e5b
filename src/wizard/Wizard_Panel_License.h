#pragma once
// The licence page's controls: the licence text and the accept / decline choice, which
// enables or disables the wizard's Next button at once. GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxRadioButton;
class wxTextCtrl;

class Wizard_Panel_License : public Wizard_Panel {
public:
    enum { ID_TEXT = 10021, ID_ACCEPT = 10000, ID_DECLINE = 10001 };

    Wizard_Panel_License(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    void SetLicenceText(const wxString& text);
    bool Accepted() const;
    wxRadioButton* DeclineButton() const { return decline_; }

private:
    MyWizard* wizard_;
    wxTextCtrl* text_ = nullptr;
    wxRadioButton* accept_ = nullptr;
    wxRadioButton* decline_ = nullptr;
};
