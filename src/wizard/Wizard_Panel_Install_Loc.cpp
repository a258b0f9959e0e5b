/*
 * Builds the local install-location page on the shared location group with the saving wording.
 * Browse opens the toolkit's folder chooser, and every edit of the folder field switches the
 * wizard's Next button.
 */
#include "wizard/Wizard_Panel_Install_Loc.h"

#include "gui/GuiText.h"
#include "wizard/MyWizard.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/textctrl.h>

Wizard_Panel_Install_Loc::Wizard_Panel_Install_Loc(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel_Location(parent, id, wizard, wxTRANSLATE("Specify Install Location"), wxTRANSLATE("Where should the files be installed?"),
                            Words::Save)
{
    AddLocationGroup(wxTRANSLATE("Install location on this computer"), ID_CHANGE, ID_FOLDER, ID_BROWSE, wxString());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFolder(); }, ID_BROWSE);
    Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // This tests the untrimmed text, so a field holding only blanks still enables Next.
        wizard_->NextButton()->Enable(!FolderField()->GetValue().empty());
        event.Skip();
    }, ID_FOLDER);
}

void Wizard_Panel_Install_Loc::BrowseFolder()
{
    // The chooser opens at the trimmed current folder. Cancel leaves the field as it was.
    wxDirDialog chooser(this, Tr("Select a directory"), FolderValue(), wxDD_DEFAULT_STYLE);
    if (chooser.ShowModal() == wxID_OK) FolderField()->SetValue(chooser.GetPath());
}
