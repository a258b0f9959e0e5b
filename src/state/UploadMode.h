#pragma once
// How the package's files reach an FTP server: one by one over the upload pool (files), as the
// package's archive unpacked on the server by the driver's own helper script and checked
// afterwards (archive), or archive where the package allows it and the server has shown that
// files made by PHP stay manageable over FTP, files otherwise (auto, the default).
#include <wx/string.h>

enum class UploadMode { Files, Archive, Auto };

// "files", "archive", "auto".
wxString UploadModeName(UploadMode mode);
// The mode named by text (compared without regard to case and surrounding blanks); false for
// anything else.
bool ParseUploadMode(const wxString& text, UploadMode* mode);
