/*
 * Copies text one character at a time, keeping printable ones and turning each control character
 * into a backslash escape.
 */
#include "platform/LogEscaping.h"

wxString EscapeForLog(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        if (code >= 0x20 && code != 0x7f && (code < 0x80 || code > 0x9f)) {
            out += c;
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else {
            // Any other control code becomes \x and two hex digits, so U+0085 gives \x85.
            out += wxString::Format("\\x%02x", static_cast<unsigned>(code));
        }
    }
    return out;
}
