/*
 * Builds a per-user, per-executable folder path and creates it on disk. The path joins the XDG
 * data directory with an FNV-1a hash of the executable's absolute path. PackageId and DataHome
 * only compute text; MakePrivateDriverFolder alone touches the disk, creating every missing level
 * with owner-only permissions.
 */
#include "PrivateDriverFolder.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdint>
#include <string>

namespace {

// FNV-1a of the executable's absolute path: the same package always gets the same folder.
wxString PackageId(const wxString& executable)
{
    wxFileName name(executable);
    name.MakeAbsolute();
    uint32_t hash = 2166136261u;
    const std::string path = name.GetFullPath().utf8_string();
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return wxString::Format("%08x", hash);
}

wxString DataHome()
{
    wxString folder;
    // A relative XDG_DATA_HOME is ignored, and the home-folder fallback is used instead.
    if (wxGetEnv("XDG_DATA_HOME", &folder) && wxFileName(folder).IsAbsolute()) return folder;
    return wxGetHomeDir() + "/.local/share";
}

}  // namespace

bool MakePrivateDriverFolder(const wxString& executable, wxString* folder, wxString* error)
{
    // Silences the toolkit's own report of a failed Mkdir, so the failure surfaces only through
    // *error.
    wxLogNull quiet;
    const wxString path = DataHome() + "/tarnwick/install/driver-" + PackageId(executable) + "/";
    if (!wxFileName::Mkdir(path, 0700, wxPATH_MKDIR_FULL)) {
        *error = wxString::Format("cannot create the folder %s", path);
        return false;
    }
    *folder = path;
    return true;
}
