#include "platform/PluginLibrary.h"

#include <wx/dynlib.h>
#include <wx/log.h>

namespace platform {

bool IsPluginLibrary(const wxString& path)
{
    const wxString lower = path.Lower();
    return lower.Contains(".dll") || lower.Contains(wxDynamicLibrary::GetDllExt(wxDL_LIBRARY).Lower());
}

bool LoadPluginLibrary(const wxString& path)
{
    wxLogNull quiet;  // a file that is no library for this platform is simply not loaded
    wxDynamicLibrary library;
    if (!library.Load(path, wxDL_DEFAULT | wxDL_VERBATIM)) return false;
    // Plug-ins stay loaded for the life of the process: giving up the handle keeps the
    // toolkit's class from unloading it.
    library.Detach();
    return true;
}

}  // namespace platform
