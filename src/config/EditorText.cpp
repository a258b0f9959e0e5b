/*
 * Line ends are counted once at construction and FromControl restores them; Editable is a separate
 * check for NUL characters.
 */
#include "config/EditorText.h"

EditorText::EditorText(const wxString& text) : shown_(text), line_end_("\n")
{
    size_t crlf = 0, cr = 0, lf = 0;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.length() && text[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text[i] == '\n') {
            ++lf;
        }
    }
    // Only a text using one kind throughout is converted: "a\r\nb\r\n" gives crlf 2 and line end
    // "\r\n", while "a\r\nb\n" (crlf 1, lf 1) or a text with no line ends stays as it is.
    if (crlf > 0 && cr == 0 && lf == 0) {
        line_end_ = "\r\n";
        shown_.Replace("\r\n", "\n");
    } else if (cr > 0 && crlf == 0 && lf == 0) {
        line_end_ = "\r";
        shown_.Replace("\r", "\n");
    }
}

wxString EditorText::FromControl(const wxString& edited) const
{
    if (line_end_ == "\n") return edited;
    wxString text(edited);
    text.Replace("\n", line_end_);
    return text;
}

bool EditorText::Editable(const wxString& text) { return text.find(wxUniChar(0)) == wxString::npos; }
