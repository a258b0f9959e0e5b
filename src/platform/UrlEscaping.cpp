#include "platform/UrlEscaping.h"

#include "platform/TextBytes.h"

#include <wx/wxcrt.h>

#include <cstring>
#include <string>

namespace {

const char kHex[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void AppendPercent(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

}  // namespace

wxString EscapeURLPart(const wxString& text)
{
    // libcurl 7.88 keeps "-._~" as they are; the addresses we build always escaped them, and
    // escaping them is harmless to every decoder, so the rule stays letters and digits only.
    std::string out;
    for (unsigned char c : platform::BytesFromText(text)) {
        if (IsAsciiAlnum(c))
            out += static_cast<char>(c);
        else
            AppendPercent(out, c);
    }
    return wxString::FromAscii(out.c_str());
}

wxString EncodeSpaces(const wxString& text)
{
    wxString out(text);
    out.Replace(" ", "%20");
    return out;
}

wxString EncodeQueryValue(const wxString& text)
{
    static const char kKept[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz:/.?=_-$(){}~&";
    std::string out;
    for (unsigned char c : platform::BytesFromText(text)) {
        if (c == ' ')
            out += '+';
        else if (c != 0 && std::strchr(kKept, c) != nullptr)
            out += static_cast<char>(c);
        else
            AppendPercent(out, c);
    }
    return wxString::FromAscii(out.c_str());
}

wxString Trim(const wxString& text)
{
    auto drop = [](wxUniChar c) { return c == ' ' || !wxIsprint(c); };
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && drop(text[begin])) ++begin;
    while (end > begin && drop(text[end - 1])) --end;
    return text.Mid(begin, end - begin);
}

wxString StripCredentials(const wxString& url)
{
    const int scheme_end = url.Find("://");
    if (scheme_end == wxNOT_FOUND) return url;
    const size_t authority = scheme_end + 3;
    size_t authority_end = url.find('/', authority);
    if (authority_end == wxString::npos) authority_end = url.length();
    // The last "@" of the authority ends the credentials: an escaped password holds none, but a
    // raw one might.
    const size_t at = url.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
    if (at == wxString::npos || at < authority) return url;
    return url.Left(authority) + url.Mid(at + 1);
}
