#pragma once
// The web server page's controls: a globe with the note that the installer needs a web server,
// the instructions, the install location's web address, "My web server is not running yet"
// (which disables the address while checked) and a status line for the test. GUI thread.
#include "wizard/Wizard_Panel.h"

class MyWizard;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class Wizard_Panel_HTTP : public Wizard_Panel {
public:
    enum { ID_HEADER = 10001, ID_URL = 10000, ID_NOT_RUNNING = 10013 };

    Wizard_Panel_HTTP(wxWindow* parent, wxWindowID id, MyWizard* wizard);

    wxTextCtrl* Address() const { return address_; }
    wxCheckBox* NotRunning() const { return not_running_; }
    void SetInstructions(const wxString& text);
    wxString Instructions() const;
    void SetStatus(const wxString& text);
    wxString Status() const;
    // Editable with the window background, or read-only with the button face.
    void SetAddressEditable(bool editable);

private:
    wxStaticText* instructions_ = nullptr;
    wxTextCtrl* address_ = nullptr;
    wxCheckBox* not_running_ = nullptr;
    wxStaticText* status_ = nullptr;
};
