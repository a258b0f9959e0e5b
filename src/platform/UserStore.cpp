#include "platform/UserStore.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace platform {

namespace {

// An XDG variable counts only when it holds an absolute path, as the XDG base directory
// rules require.
wxString AbsoluteFromEnv(const wxString& name)
{
    wxString value;
    if (!wxGetEnv(name, &value)) return wxString();
    value = value.BeforeFirst(':');
    return wxIsAbsolutePath(value) ? value : wxString();
}

wxString StoreFileIn(const wxString& folder, const wxString& vendor, const wxString& application)
{
    return folder + "/" + vendor + "/" + application + ".conf";
}

}  // namespace

wxString UserStoreFile(const wxString& vendor, const wxString& application)
{
    wxString folder = AbsoluteFromEnv("XDG_CONFIG_HOME");
    if (folder.empty()) folder = wxGetHomeDir() + "/.config";
    return StoreFileIn(folder, vendor, application);
}

wxString MachineStoreFile(const wxString& vendor, const wxString& application)
{
    wxString folder = AbsoluteFromEnv("XDG_CONFIG_DIRS");
    if (folder.empty()) folder = "/etc/xdg";
    return StoreFileIn(folder, vendor, application);
}

}  // namespace platform
