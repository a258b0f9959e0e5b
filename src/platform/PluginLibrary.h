#pragma once
// Loads a package's plug-in library into the process through the toolkit's dynamic library
// class. Loaded plug-ins stay loaded until the process ends; no function of theirs is called by
// name. Main thread, at start-up.
#include <wx/string.h>

namespace platform {

// The plug-in rule: the lower-cased path contains ".dll" or this platform's library suffix.
bool IsPluginLibrary(const wxString& path);

// True when the library was loaded (and is kept loaded).
bool LoadPluginLibrary(const wxString& path);

}  // namespace platform
