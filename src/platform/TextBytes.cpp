/*
 * Converts between wxString and UTF-8 bytes, falling back to Latin-1 when decoding fails, and adds
 * hex formatting and a control-character test.
 */
#include "platform/TextBytes.h"

namespace platform {

wxString TextFromBytes(const std::string& bytes)
{
    if (bytes.empty()) return wxString();
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // An empty result from non-empty bytes means the UTF-8 decode failed; Latin-1 then maps each
    // byte to one character.
    if (text.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

std::string BytesFromText(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::string HexText(const unsigned char* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high nibble comes first, so byte 0xa5 gives "a5".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        if (code < 0x20 || code == 0x7f) return true;
    }
    return false;
}

}  // namespace platform
