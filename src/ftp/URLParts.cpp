#include "ftp/URLParts.h"

#include <cctype>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Credentials are escaped when the URL is built, so the last "@" before the path ends them.
std::string PasswordOf(const std::string& authority)
{
    const size_t at = authority.rfind('@');
    if (at == std::string::npos) return std::string();
    const size_t colon = authority.find(':');
    if (colon == std::string::npos || colon > at) return std::string();
    return PercentDecode(authority.substr(colon + 1, at - colon - 1));
}

}  // namespace

std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

URLParts URLParts::Split(const std::string& url)
{
    URLParts parts;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return parts;
    for (size_t i = 0; i < schemeEnd; ++i)
        parts.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    const size_t authorityStart = schemeEnd + 3;
    const size_t slash = url.find('/', authorityStart);
    parts.origin = url.substr(0, slash);
    if (slash != std::string::npos) parts.path = url.substr(slash + 1);
    parts.password = PasswordOf(url.substr(authorityStart, (slash == std::string::npos ? url.size() : slash) -
                                                                authorityStart));
    return parts;
}

std::string HttpRequestName(const std::string& url)
{
    const std::string path = URLParts::Split(url).path;
    const size_t query_start = path.find('?');
    std::string name = "/" + path.substr(0, query_start);
    if (query_start == std::string::npos) return name;
    const std::string query = path.substr(query_start + 1, path.find('#', query_start) - query_start - 1);
    for (size_t at = 0; at <= query.size();) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        if (query.compare(at, 4, "cmd=") == 0) return name + " ?cmd=" + query.substr(at + 4, end - at - 4);
        at = end + 1;
    }
    return name;
}
