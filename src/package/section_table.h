#pragma once
// Where the three package sections lie inside the installation executable. Start-up fills it
// once from the 16-byte trailer (ReadSectionTable) and lends it to the installer engine for the
// whole run; after that it is only read, from any thread.
#include <wx/string.h>

#include <cstdint>

struct section_table {
    wxString path;  // the installation executable, as given on the command line
    int32_t description_offset = 0;
    int32_t description_size = 0;
    int32_t archive_offset = 0;
    int32_t archive_size = 0;
    int32_t localised_offset = 0;
    int32_t localised_size = 0;
};

// Reads the trailer of the installation executable at path into table. False when the file
// cannot be opened or the trailer does not describe three sections that lie inside the file in
// order (such a file is treated as a corrupt installer). Main thread, at start-up.
bool ReadSectionTable(const wxString& path, section_table& table);

// Forgets the application archive (offset and size 0), so that its kind stays unknown. Called
// when section 1 could not be unpacked. Always true.
bool ClearArchiveSection(section_table& table);
