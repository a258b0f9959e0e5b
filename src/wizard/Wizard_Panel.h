#pragma once
// The frame that every generated page panel shares: the page header (Wizard_Intro_Panel)
// across the top, a separator line, then the page's own controls in an inner panel indented
// 35 pixels, and an optional footer text. GUI thread.
#include <wx/panel.h>

class package_description;
class wxBoxSizer;
class wxStaticText;
class Wizard_Intro_Panel;

class Wizard_Panel : public wxPanel {
public:
    // title and subtitle: the header's texts (translated here).
    Wizard_Panel(wxWindow* parent, wxWindowID id, const package_description& description, const wxString& title,
                 const wxString& subtitle);

    Wizard_Intro_Panel* Header() const { return header_; }

protected:
    // Where the subclass puts its controls (children of Content()).
    wxPanel* Content() const { return content_; }
    wxBoxSizer* ContentSizer() const { return content_sizer_; }
    // Adds the footer text below the content (translated here); pages may change it later.
    wxStaticText* AddFooter(const wxString& text);

private:
    Wizard_Intro_Panel* header_ = nullptr;
    wxPanel* content_ = nullptr;
    wxBoxSizer* content_sizer_ = nullptr;
};
