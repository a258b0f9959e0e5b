/*
 * Turns the typed install-location fields into their stored form. The package folder name is
 * checked and loses one separator at each end. The local folder gets the platform separator.
 */
#include "engine/local/LocationRules.h"

#include "platform/TextBytes.h"

#include <wx/filename.h>

namespace location {

bool PackageFolderNameFromField(const wxString& typed, wxString* stored)
{
    wxString name = typed;
    if (name.StartsWith("/") || name.StartsWith("\\")) name.erase(0, 1);
    *stored = name;
    if (name.empty()) return true;
    if (name.EndsWith("/") || name.EndsWith("\\")) name.RemoveLast();
    // E.g. "//" loses both separators and is stored as the empty name, which is valid.
    if (name.empty()) {
        *stored = name;
        return true;
    }
    if (name == "." || name == "..") return false;
    // Control characters would reach the server's command line and the disk's folder names.
    if (platform::HasControlCharacter(name)) return false;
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
    // An empty field stays empty. Otherwise a separator is appended first, then every slash and
    // backslash becomes the platform one.
    if (!folder.empty() && !folder.EndsWith(separator)) folder += separator;
    folder.Replace("\\", separator);
    folder.Replace("/", separator);
    return folder;
}

}  // namespace location
