/*
 * A modal editor for one configuration file's text: SetValue converts the file's line ends for the
 * control through EditorText and keeps that conversion, GetValue applies it in reverse to what the
 * control holds, and OK or Cancel end the modal loop with wxID_OK or wxID_CANCEL for the caller of
 * ShowModal.
 */
#include "config/CEditor.h"

#include "gui/GuiText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(CEditor, wxDialog);

CEditor::CEditor(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // No automatic URL or quote changes: the file's text must come back as it was typed.
    text_ = new wxTextCtrl(this, ID_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_RICH2 | wxTE_DONTWRAP | wxHSCROLL);
    column->Add(text_, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_OK, Tr("OK")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, Tr("Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(column);
    SetMinSize(wxSize(300, 200));
    SetSize(size);
    // Escape ends the dialog the same way as the Cancel button, with wxID_CANCEL.
    SetEscapeId(ID_CANCEL);
    Bind(wxEVT_BUTTON, &CEditor::OnOk, this, ID_OK);
    Bind(wxEVT_BUTTON, &CEditor::OnCancel, this, ID_CANCEL);
}

void CEditor::SetValue(const wxString& text)
{
    shown_ = EditorText(text);
    // ChangeValue, unlike SetValue, sends no text-changed event.
    text_->ChangeValue(shown_.ForControl());
    text_->SetInsertionPoint(0);
}

// Before any SetValue, shown_ comes from an empty string, so the control's text is returned
// unchanged.
wxString CEditor::GetValue() const { return shown_.FromControl(text_->GetValue()); }

void CEditor::OnOk(wxCommandEvent&) { EndModal(wxID_OK); }

void CEditor::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }
