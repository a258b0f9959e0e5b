/*
 * Builds the white page header: a bold title and an indented subtitle stacked in a column, with
 * the 53x53 header picture, or an empty space of that size, on the right. SetTexts replaces both
 * texts after construction and lays the panel out again, and the getters read back the translated
 * labels.
 */
#include "wizard/Wizard_Intro_Panel.h"

#include "gui/DialogFit.h"
#include "gui/GuiText.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

Wizard_Intro_Panel::Wizard_Intro_Panel(wxWindow* parent, const wxBitmap& picture, wxWindowID id)
    : wxPanel(parent, id)
{
    // Only texts and a picture: without this the white header would be a tab stop that shows
    // nothing, and the first one at that.
    m_container.DisableSelfFocus();
    // The texts get the same white background below, so they do not show a different colour on the
    // white header.
    SetBackgroundColour(*wxWHITE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);

    title_ = new wxStaticText(this, wxID_STATIC, wxEmptyString);
    wxFont bold = title_->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    title_->SetFont(bold);
    title_->SetBackgroundColour(*wxWHITE);
    column->Add(title_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(5, 5);

    subtitle_ = new wxStaticText(this, wxID_STATIC, wxEmptyString);
    subtitle_->SetBackgroundColour(*wxWHITE);
    column->Add(subtitle_, 0, wxLEFT, 30);
    column->Add(5, 5);
    row->Add(column, 1, wxEXPAND);

    // With no valid picture, a spacer of the same size and border keeps the header's height and
    // the text column's width unchanged.
    if (picture.IsOk()) {
        picture_ = new wxStaticBitmap(this, wxID_STATIC, picture, wxDefaultPosition, wxSize(53, 53));
        row->Add(picture_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    } else {
        row->Add(53, 53, 0, wxALL, 5);
    }
    SetSizer(row);
    // The defaults are only marked with wxTRANSLATE because SetTexts translates whatever it
    // receives. Passing already translated text would translate it twice.
    SetTexts(wxTRANSLATE("License Agreement"), wxTRANSLATE("Please read the following information before continuing."));
}

void Wizard_Intro_Panel::SetTexts(const wxString& title, const wxString& subtitle)
{
    title_->SetLabel(Tr(title));
    FitLabelToFont(*title_);
    subtitle_->SetLabel(Tr(subtitle));
    // The layout is redone after both labels change, so the column takes the new text sizes.
    Layout();
}

wxString Wizard_Intro_Panel::GetTitleText() const { return title_->GetLabel(); }
wxString Wizard_Intro_Panel::GetSubtitleText() const { return subtitle_->GetLabel(); }
// True only when the constructor was given a valid picture.
bool Wizard_Intro_Panel::HasPicture() const { return picture_ != nullptr; }
