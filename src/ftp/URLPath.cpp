#include "ftp/URLPath.h"

wxString URLPath(const wxString& path)
{
    static const char hex[] = "0123456789ABCDEF";
    const wxScopedCharBuffer bytes = path.utf8_str();
    std::string out;
    out.reserve(bytes.length());
    for (size_t i = 0; i < bytes.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes.data()[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return wxString::FromUTF8(out.data(), out.size());
}
