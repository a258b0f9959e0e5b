#pragma once
// The parts that the small dialogs asking for one name share (the package folder name, a new FTP
// folder). GUI thread.
#include <wx/string.h>

class wxDialog;
class wxSizer;
class wxTextCtrl;

// Adds the label and under it the text field (id, holding value, at least width pixels wide).
wxTextCtrl* AddNameField(wxDialog& dialog, wxSizer& column, const wxString& label, int id, const wxString& value,
                         int width);

// Adds OK (the default button) and Cancel at the bottom right. Cancel and Escape end the dialog
// with wxID_CANCEL; OK is the dialog's own to handle.
void AddOkCancel(wxDialog& dialog, wxSizer& column, int ok_id, int cancel_id);
