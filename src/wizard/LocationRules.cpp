/*
 * Pure string checks and normalisations for what the location pages receive: ports, FTP folders,
 * package folder names and local folders. None of them use windows or files; the only outside fact
 * read is the platform's path separator.
 */
#include "wizard/LocationRules.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

namespace location {

namespace {

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        // Characters from 0x80 up pass, so non-ASCII letters are not control characters here.
        if (code < 0x20 || code == 0x7f) return true;
    }
    return false;
}

}  // namespace

int PortFromField(const wxString& field)
{
    if (field.empty()) return 21;
    long value = 0;
    for (wxUniChar c : field) {
        // Parsing stops at the first non-digit: "8080abc" gives 8080 and "abc" gives 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + (c.GetValue() - '0');
        // Checked after each digit, so "65536" gives 0 and a long run of digits cannot overflow
        // value.
        if (value > 65535) return 0;
    }
    return static_cast<int>(value);
}

wxString FtpFolderFromField(const wxString& field)
{
    wxString folder = field;
    folder.Replace("\\", "/");
    if (!folder.empty() && !folder.EndsWith("/")) folder += "/";
    return folder;
}

bool IsAbsoluteFtpFolder(const wxString& folder)
{
    if (folder.StartsWith("/") || folder.StartsWith("\\")) return true;
    // A drive-letter form such as "C:..." also counts as absolute.
    return folder.length() >= 2 && folder[1] == ':';
}

bool LeavesAccountFolder(const wxString& folder)
{
    if (HasControlCharacter(folder)) return true;
    // wxTOKEN_RET_EMPTY_ALL keeps empty parts, which match nothing. Only a whole ".." part counts,
    // so "a..b" passes.
    wxStringTokenizer parts(folder, "/\\", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        if (parts.GetNextToken() == "..") return true;
    }
    return false;
}

bool PackageFolderNameFromField(const wxString& typed, wxString* stored)
{
    wxString name = typed;
    if (name.StartsWith("/") || name.StartsWith("\\")) name.erase(0, 1);
    *stored = name;
    if (name.empty()) return true;
    // Only one trailing separator is removed, and any separator left is then forbidden: "/pkg/"
    // stores "pkg", while "pkg//" is refused.
    if (name.EndsWith("/") || name.EndsWith("\\")) name.RemoveLast();
    if (name.empty()) {
        *stored = name;
        return true;
    }
    if (name == "." || name == "..") return false;
    // Control characters would reach the server's command line and the disk's folder names.
    if (HasControlCharacter(name)) return false;
    static const wxString kForbidden = " \"'*/:<>?\\|";
    for (wxUniChar c : name) {
        if (kForbidden.Find(c) != wxNOT_FOUND) return false;
    }
    *stored = name;
    return true;
}

wxString LocalFolderFromField(const wxString& field)
{
    const wxString separator = wxFileName::GetPathSeparator();
    wxString folder = field;
    if (!folder.empty() && !folder.EndsWith(separator)) folder += separator;
    folder.Replace("\\", separator);
    folder.Replace("/", separator);
    return folder;
}

}  // namespace location
