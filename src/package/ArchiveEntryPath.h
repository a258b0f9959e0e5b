#pragma once
// Where an archive entry lands below the install target. Shared by the local unpack and the
// upload, which both replace the archive's top folder by the package folder. Pure functions.
#include <wx/string.h>

// The archive's top folder replaced by the package folder: the part of name from its first "/"
// (else its first "\") on, behind package_folder; with an empty package_folder the separator
// goes too. A name without a separator comes back unchanged.
wxString MapEntryName(const wxString& name, const wxString& package_folder);

// Archive entry names are outside input. True when a name (raw or mapped) stays below the folder
// it is joined to: not absolute ("/" or "\" first), no drive prefix ("C:"), no ".." part between
// separators of either kind.
bool IsContainedPath(const wxString& name);

// The entry name bytes as text: UTF-8 when valid, else read as Latin-1 (never lost).
wxString EntryNameText(const char* bytes);
