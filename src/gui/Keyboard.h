#pragma once
// Keyboard use of the windows: the control a page or dialog opens with, labels whose mnemonic
// (Alt + the underlined letter) puts the user into their field, and panels that are never a tab
// stop themselves. GUI thread.
#include <wx/panel.h>
#include <wx/string.h>

class wxStaticText;
class wxWindow;

// The control the keyboard starts on inside container: the first field or choice, in tab order,
// that is shown, enabled and takes the keyboard focus (a text field only when it is editable; of
// a group of radio buttons the one that is chosen), else the first such button. Null when there
// is none.
wxWindow* FirstField(wxWindow* container);

// Makes label's mnemonic put the focus into field (and the toolkit's accessibility tree name the
// field by the label).
void LinkLabel(wxStaticText* label, wxWindow* field);

// The mnemonic letter of a control's label, lower case: the character after a single '&' ("&&"
// is a plain '&'); 0 when the label has none.
wxUniChar MnemonicOf(const wxString& label);

// A panel that passes the focus to its controls and never takes it itself, even when it holds
// none that can (a white header, a column of texts): a panel without focusable children is
// otherwise a tab stop that shows nothing.
class FocusPassingPanel : public wxPanel {
public:
    FocusPassingPanel(wxWindow* parent, wxWindowID id = wxID_ANY);
};
// (A class derived from a toolkit panel, a wizard page say, calls m_container.DisableSelfFocus()
// in its constructor to the same end.)
