#pragma once
// The installation-type page's controls: install to a remote machine or to this machine.
// GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxRadioButton;

class Wizard_Panel_Local_Remote : public Wizard_Panel {
public:
    enum { ID_REMOTE = 10004, ID_LOCAL = 10005 };

    Wizard_Panel_Local_Remote(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    // "Install to this machine" is selected.
    bool LocalChosen() const;

private:
    wxRadioButton* remote_ = nullptr;
    wxRadioButton* local_ = nullptr;
};
