/*
 * Builds the installation-notes page: a message label, a read-only multi-line notes box that grows
 * with the page, and a hidden View button. The wizard then calls either ShowInline, which fills
 * the box, or ShowExternal, which removes the box for good and shows View. A click on View hands
 * the package's intro file to ViewInstallationNotes. After ShowExternal, NotesBox returns null and
 * ShowInline must not follow, because it writes into the box.
 */
#include "wizard/Wizard_Panel_Intro_File.h"

#include "package/package_description.h"
#include "gui/GuiText.h"
#include "wizard/MyWizard.h"
#include "wizard/NotesViewer.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

Wizard_Panel_Intro_File::Wizard_Panel_Intro_File(wxWindow* parent, wxWindowID id, MyWizard* wizard)
    : Wizard_Panel(parent, id, wizard->Description(), wxTRANSLATE("Introduction"),
                   wxTRANSLATE("Installation notes")), wizard_(wizard)
{
    wxBoxSizer* sizer = ContentSizer();
    message_ = new wxStaticText(Content(), wxID_STATIC, "Intro message");
    sizer->Add(message_, 0, wxALL, 5);
    notes_ = new wxTextCtrl(Content(), ID_NOTES, wxEmptyString, wxDefaultPosition, wxSize(-1, 150),
                            wxTE_MULTILINE | wxTE_READONLY);
    notes_->SetEditable(false);
    sizer->Add(notes_, 1, wxEXPAND | wxALL, 5);
    view_ = new wxButton(Content(), ID_VIEW, Tr("&View"));
    view_->Hide();
    sizer->Add(view_, 0, wxALL, 5);
    Bind(wxEVT_BUTTON, &Wizard_Panel_Intro_File::OnView, this, ID_VIEW);
}

void Wizard_Panel_Intro_File::ShowExternal()
{
    message_->SetLabel(Tr("\n\nInstallation notes have been provided with this package.\n\nClicking the button "
                          "below will allow the notes to be viewed\nand kept open as the installation "
                          "proceeds.\n"));
    // The box is taken out of the sizer before it is destroyed, so the sizer keeps no pointer to a
    // dead window. Setting notes_ to null lets NotesBox report that the box is gone.
    ContentSizer()->Detach(notes_);
    notes_->Destroy();
    notes_ = nullptr;
    view_->Show();
    Layout();
}

void Wizard_Panel_Intro_File::ShowInline(const wxString& notes)
{
    message_->SetLabel(Tr("Please review the following installation instructions,\nthen click Next to continue."));
    notes_->SetValue(notes);
    view_->Hide();
}

wxString Wizard_Panel_Intro_File::Message() const { return message_->GetLabel(); }

void Wizard_Panel_Intro_File::OnView(wxCommandEvent& event)
{
    // A failure to write or open the notes shows nothing; the page stays usable.
    ViewInstallationNotes(wizard_->Installer(), wizard_->Description().intro_file());
    // Skip lets the button event reach any other handler.
    event.Skip();
}
