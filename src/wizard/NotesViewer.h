#pragma once
// Opens the package's installation notes outside the wizard (the notes page's View button).
// GUI thread; does not wait for the viewer.
#include <wx/string.h>

#include <string>

class CInstaller;
struct package_document;

// A web address goes to the browser without any user name or password in it. Otherwise the
// localised notes are written to a new file in the driver folder and opened there; the file
// stays so the notes can be kept open. False when nothing could be opened.
bool ViewInstallationNotes(CInstaller& installer, const package_document& notes);

// Creates a new file for viewing in folder, named name when that name is free, else
// "<stem>-XXXXXX<.ext>"; never opens an existing file or follows a link. Writes bytes and
// returns the path in *path. False when no file could be made or not every byte was written.
bool WriteNewFileForViewing(const wxString& folder, const wxString& name, const std::string& bytes,
                            wxString* path);
