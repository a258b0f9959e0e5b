#pragma once
// The unattended installer's working "driver folder": the package's catalogs, plug-ins, the
// unpacked description and localised files go there, the logs one level up. It is a private
// per-user folder ($XDG_DATA_HOME, else ~/.local/share, + "/tarnwick/install/driver-<id>/",
// one per installation executable, mode 0700), never the folder of the installed programs.
#include <wx/string.h>

// Creates the folder for the installation executable at executable (an absolute or relative
// path) and returns it in *folder, with a trailing separator. False with *error on failure.
bool MakePrivateDriverFolder(const wxString& executable, wxString* folder, wxString* error);
