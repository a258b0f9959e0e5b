#pragma once
// The program's narrow strings (file contents, log lines, settings files) are UTF-8 on this
// platform. Bytes that are not valid UTF-8 are taken as Latin-1 rather than dropped, so nothing
// read from a file vanishes. Pure functions.
#include <wx/string.h>

#include <cstddef>
#include <string>

namespace platform {

wxString TextFromBytes(const std::string& bytes);
std::string BytesFromText(const wxString& text);
// Lower-case hexadecimal, two digits a byte (digests, keys, random names).
std::string HexText(const unsigned char* bytes, size_t count);
// Whether text holds a control character (below U+0020, or DEL): never part of a name a user types.
bool HasControlCharacter(const wxString& text);

}  // namespace platform
