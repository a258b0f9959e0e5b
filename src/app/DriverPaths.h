#pragma once
// The driver program's path, set once at start-up (main thread) and read anywhere after, and
// the two spellings of the driver folder that other parts use.
#include <wx/string.h>

void SetDriverProgramPath(const wxString& path);
wxString DriverProgramPath();

// The folder part of the program path with a trailing separator; "./" for a bare name.
wxString DriverFolderWithSeparator(const wxString& program_path);
// The folder part with forward slashes and no trailing separator: "./" is put in front of a
// relative path first, so a bare name gives ".".
wxString DriverFolderForward(const wxString& program_path);
