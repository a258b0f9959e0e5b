#pragma once
// The install location page's controls: the install-location group with the folder on this
// computer and Browse (the toolkit's folder chooser). GUI thread.
#include "wizard/Wizard_Panel_Location.h"

class Wizard_Panel_Install_Loc : public Wizard_Panel_Location {
public:
    enum { ID_CHANGE = 10000, ID_FOLDER = 10002, ID_BROWSE = 10005 };

    Wizard_Panel_Install_Loc(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    // Browse: the folder chooser; OK puts the chosen path into the folder field.
    void BrowseFolder();
};
