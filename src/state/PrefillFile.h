#pragma once
// The optional settings file named on the command line ("ftp-host", "ftp-user", "ftp-dir",
// "http-url", "local-dir"). Called once by the engine's constructor on the main thread.
#include "state/engine_settings.h"

#include <wx/string.h>

// Applies the pre-fill lines of text to the settings. Each line holds a key and a value separated
// by the first blank; the value is trimmed of white space. Lines longer than 1023 bytes are taken
// in pieces of 1023. Unknown keys and lines without a blank are ignored. The FTP password is
// cleared afterwards: a pre-fill file never carries one.
void ApplyPrefill(const std::string& text, engine_settings& settings);

// Reads the file into the settings and deletes it. A file that cannot be opened changes nothing
// (but the FTP password is still cleared). False when the file could not be read.
bool ReadPrefillFile(const wxString& path, engine_settings& settings);
