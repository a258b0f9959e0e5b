/*
 * Keeps the driver program's path in one file-scope string and derives the driver folder from any
 * program path in two spellings.
 */
#include "app/DriverPaths.h"

#include <wx/filefn.h>

namespace {
wxString g_driver_program_path;
}  // namespace

void SetDriverProgramPath(const wxString& path) { g_driver_program_path = path; }
wxString DriverProgramPath() { return g_driver_program_path; }

wxString DriverFolderWithSeparator(const wxString& program_path)
{
    const int last = program_path.Find(wxFILE_SEP_PATH, true);
    if (last == wxNOT_FOUND) return wxString(".") + wxFILE_SEP_PATH;
    return program_path.Left(last + 1);
}

wxString DriverFolderForward(const wxString& program_path)
{
    wxString path = program_path;
    // Absolute means a leading backslash or slash, or a colon second, so "C:\x\d" gives "C:/x".
    const bool absolute = path.StartsWith("\\") || path.StartsWith("/") || (path.length() > 1 && path[1] == ':');
    if (!absolute) path = "./" + path;
    path.Replace("\\", "/");
    const int last = path.Find('/', true);
    return last == wxNOT_FOUND ? wxString() : path.Left(last);
}
