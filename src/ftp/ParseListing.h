#pragma once
// Turns the reply of an FTP folder listing into the folders and links it names. Used by the FTP
// folder browser and the engine's test listing; pure function, any thread.
#include <wx/string.h>

#include <string>
#include <vector>

struct ListingEntry {
    enum Kind { Folder = 1, Link = 3 };
    wxString name;        // UTF-8 when the bytes are valid UTF-8, else read as Latin-1
    std::string rawName;  // the name's bytes as the server sent them (for building URLs)
    int kind = Folder;
};

// One listing line after the public-domain ftpparse rules: EPLF, UNIX "ls -l" style (with its
// Windows, WFTPD, NetWare and NetPresenz variants), MultiNet/VMS and MS-DOS.
struct ListingLine {
    bool parsed = false;
    std::string name;
    bool mayChangeInto = false;
    bool mayDownload = false;
    char type = 0;  // 'd', '-' or 'l' for a UNIX-style line, 0 otherwise
    long long size = -1;  // bytes, for a UNIX-style line; -1 when the line gives none
};

ListingLine ParseListingLine(const std::string& line);

// Folders (kind 1) and links (kind 3) of a whole reply; plain files and unusable lines are left
// out. Entries named "." and ".." are kept: callers decide about them.
std::vector<ListingEntry> ParseListing(const std::string& reply);
