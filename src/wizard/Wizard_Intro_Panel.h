#pragma once
// The header every generated page panel puts at its top: a bold title, an indented subtitle
// and, on the right, the package's 53x53 header picture. GUI thread only.
#include <wx/bitmap.h>
#include <wx/panel.h>

class wxStaticText;
class wxStaticBitmap;

class Wizard_Intro_Panel : public wxPanel {
public:
    // picture: the package's header picture; an invalid bitmap shows none.
    Wizard_Intro_Panel(wxWindow* parent, const wxBitmap& picture, wxWindowID id = wxID_ANY);

    // Replaces the two texts; they are translated here.
    void SetTexts(const wxString& title, const wxString& subtitle);

    wxString GetTitleText() const;
    wxString GetSubtitleText() const;
    bool HasPicture() const;

private:
    wxStaticText* title_ = nullptr;
    wxStaticText* subtitle_ = nullptr;
    wxStaticBitmap* picture_ = nullptr;
};
