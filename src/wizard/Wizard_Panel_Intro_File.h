#pragma once
// The installation-notes page's controls: a message, the notes shown inline, or a View button
// that opens them outside the wizard. GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class Wizard_Panel_Intro_File : public Wizard_Panel {
public:
    enum { ID_NOTES = 10018, ID_VIEW = 10020 };

    Wizard_Panel_Intro_File(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    // Notes kept outside the wizard: the message says so, the View button replaces the box.
    void ShowExternal();
    // Notes shown inline.
    void ShowInline(const wxString& notes);

    wxString Message() const;
    wxTextCtrl* NotesBox() const { return notes_; }
    wxButton* ViewButton() const { return view_; }

private:
    void OnView(wxCommandEvent& event);

    MyWizard* wizard_;
    wxStaticText* message_ = nullptr;
    wxTextCtrl* notes_ = nullptr;
    wxButton* view_ = nullptr;
};
