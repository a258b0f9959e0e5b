#pragma once
// Where the per-user configuration store lives on this platform: the toolkit's file
// configuration, one file per vendor and application ("<vendor>/<application>.conf") below the
// user's configuration folder ($XDG_CONFIG_HOME, else $HOME/.config), with a read-only
// machine-wide file of the same name below the first folder of $XDG_CONFIG_DIRS (else
// /etc/xdg). Tests move both with those variables.
#include <wx/string.h>

namespace platform {

wxString UserStoreFile(const wxString& vendor, const wxString& application);
wxString MachineStoreFile(const wxString& vendor, const wxString& application);

}  // namespace platform
