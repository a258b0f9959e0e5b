/*
 * Builds the frame that every page shares, in one vertical sizer from top to bottom: the header
 * with package picture 2 and the translated texts, a separator line, then the content panel. The
 * content panel takes all spare height and is indented 35 pixels on the left. Subclasses fill
 * Content through ContentSizer, and AddFooter appends text after the content panel.
 */
#include "wizard/Wizard_Panel.h"

#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "wizard/WizardPictures.h"
#include "wizard/Wizard_Intro_Panel.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

Wizard_Panel::Wizard_Panel(wxWindow* parent, wxWindowID id, const package_description& description,
                           const wxString& title, const wxString& subtitle)
    : wxPanel(parent, id)
{
    m_container.DisableSelfFocus();
    auto* column = new wxBoxSizer(wxVERTICAL);
    header_ = new Wizard_Intro_Panel(this, PackagePicture(description, 2));
    header_->SetTexts(title, subtitle);
    column->Add(header_, 0, wxEXPAND);
    column->Add(new wxStaticLine(this, wxID_STATIC), 0, wxEXPAND | wxALL, 5);
    column->Add(5, 5);

    content_ = new FocusPassingPanel(this, wxID_ANY);
    content_sizer_ = new wxBoxSizer(wxVERTICAL);
    content_->SetSizer(content_sizer_);
    // Proportion 1 makes the content panel take all spare height, which keeps a footer added later
    // at the bottom.
    column->Add(content_, 1, wxEXPAND | wxLEFT, 35);
    SetSizer(column);
}

wxStaticText* Wizard_Panel::AddFooter(const wxString& text)
{
    auto* footer = new wxStaticText(this, wxID_STATIC, Tr(text));
    // The footer goes into the outer sizer, not ContentSizer, so it is not indented with the
    // page's controls.
    GetSizer()->Add(footer, 0, wxALL, 10);
    return footer;
}
