#pragma once
// What the editor's text control shows for a configuration file, and back. The control works
// with "\n" line ends; a file written with "\r\n" (or "\r") throughout is shown with "\n" and
// gets its own line ends back, so that lines the user did not touch keep their bytes. A file
// that mixes line ends is shown as it is. Pure functions.
#include <wx/string.h>

class EditorText {
public:
    // Splits text into what the control shows and the line end to restore.
    explicit EditorText(const wxString& text);

    const wxString& ForControl() const { return shown_; }
    // The control's text with the file's line ends.
    wxString FromControl(const wxString& edited) const;

    // False for a text the control cannot hold unchanged (it contains a NUL character).
    static bool Editable(const wxString& text);

private:
    wxString shown_;
    wxString line_end_;  // "\n" when the text is shown as it is
};
