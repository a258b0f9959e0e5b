#include "PrivateDriverFolder.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdint>

namespace {

// FNV-1a of the executable's absolute path: the same package always gets the same folder.
wxString PackageId(const wxString& executable)
{
    wxFileName name(executable);
    name.MakeAbsolute();
    uint32_t hash = 2166136261u;
    const wxScopedCharBuffer utf8 = name.GetFullPath().utf8_str();
    for (const char* p = utf8.data(); *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 16777619u;
    }
    return wxString::Format("%08x", hash);
}

wxString DataHome()
{
    wxString folder;
    if (wxGetEnv("XDG_DATA_HOME", &folder) && wxFileName(folder).IsAbsolute()) return folder;
    return wxGetHomeDir() + "/.local/share";
}

}  // namespace

bool MakePrivateDriverFolder(const wxString& executable, wxString* folder, wxString* error)
{
    wxLogNull quiet;
    const wxString path = DataHome() + "/tarnwick/install/driver-" + PackageId(executable) + "/";
    if (!wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL)) {
        *error = wxString::Format("cannot create the folder %s", path);
        return false;
    }
    *folder = path;
    return true;
}
