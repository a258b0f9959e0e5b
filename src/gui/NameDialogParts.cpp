/*
 * Builds the shared pieces of a one-name dialog into the caller's vertical column: a labelled text
 * field whose label's mnemonic leads into it, and an OK/Cancel row in which both Cancel and Escape
 * end the modal dialog.
 */
#include "gui/NameDialogParts.h"

#include "gui/Keyboard.h"
#include "translation/Translate.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxTextCtrl* AddNameField(wxDialog& dialog, wxSizer& column, const wxString& label, int id, const wxString& value,
                         int width)
{
    auto* label_text = new wxStaticText(&dialog, wxID_STATIC, label);
    column.Add(label_text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* field = new wxTextCtrl(&dialog, id, value, wxDefaultPosition, wxSize(width, -1));
    column.Add(field, 0, wxEXPAND | wxALL, 10);
    // This runs only once both windows exist, so that Alt plus the label's letter lands in the
    // field and not on the dialog.
    LinkLabel(label_text, field);
    return field;
}

void AddOkCancel(wxDialog& dialog, wxSizer& column, int ok_id, int cancel_id)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(&dialog, ok_id, Translate("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(&dialog, cancel_id, Translate("Cancel")), 0, wxALL, 5);
    column.Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 5);
    dialog.SetEscapeId(cancel_id);
    wxDialog* target = &dialog;
    // cancel_id may be any id, so its click is bound here to end the dialog with wxID_CANCEL, the
    // same result that SetEscapeId gives Escape.
    dialog.Bind(wxEVT_BUTTON, [target](wxCommandEvent&) { target->EndModal(wxID_CANCEL); }, cancel_id);
}
