#include "package/ArchiveEntryPath.h"

#include <wx/tokenzr.h>

wxString MapEntryName(const wxString& name, const wxString& package_folder)
{
    size_t at = name.find('/');
    if (at == wxString::npos) at = name.find('\\');
    if (at == wxString::npos) return name;
    if (package_folder.empty()) return name.substr(at + 1);
    return package_folder + name.substr(at);
}

bool IsContainedPath(const wxString& name)
{
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.length() >= 2 && name[1] == ':') return false;
    wxStringTokenizer parts(name, "/\\", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        if (parts.GetNextToken() == "..") return false;
    }
    return true;
}

wxString EntryNameText(const char* bytes)
{
    wxString text = wxString::FromUTF8(bytes);
    if (text.empty() && bytes[0] != '\0') text = wxString(bytes, wxConvISO8859_1);
    return text;
}
