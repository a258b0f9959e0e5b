#include "wizard/Wizard_Panel_Local_Remote.h"

#include "gui/GuiText.h"
#include "wizard/MyWizard.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>

Wizard_Panel_Local_Remote::Wizard_Panel_Local_Remote(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("Installation Type"),
                   wxTRANSLATE("Choose whether to perform a local or remote installation"))
{
    // Neither is chosen: leaving the page untouched means a remote installation. (Toolkits that
    // always select one button of a group select the remote one, which means the same.)
    remote_ = new wxRadioButton(Content(), ID_REMOTE, Tr("Install to a &remote machine"), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
    local_ = new wxRadioButton(Content(), ID_LOCAL, Tr("Install to this &machine"));
    local_->SetValue(false);
    ContentSizer()->Add(remote_, 0, wxALL, 5);
    ContentSizer()->Add(local_, 0, wxALL, 5);
    AddFooter(wxTRANSLATE("Click Next to continue, or Cancel to exit this program."));
}

bool Wizard_Panel_Local_Remote::LocalChosen() const { return local_->GetValue(); }
