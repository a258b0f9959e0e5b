#pragma once
// One unit of work of the upload pool: a file or folder on the server with the FTP account it
// belongs to. The pool builds a list of them from the package archive (upload) or gets one from
// the engine (removal, permissions); plain value, copied freely.
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <string_view>

struct FTPWorkItem {
    shared_install_settings settings;  // the account: the item's base URL is settings->FtpLoginDirUrl()
    std::string path_utf8;      // relative to the FTP folder; a folder ends in "/" (UTF-8: the list
                                // holds one per file of the package)
    wxString permission;        // wanted mode as octal text ("644"); may be empty (zip entries)
    bool custom = false;        // the package marks the permission as its own (sticky bit)
    int32_t size = 0;           // bytes; 0 for folders

    wxString Path() const { return wxString::FromUTF8(path_utf8); }
    void SetPath(const wxString& path) { path_utf8 = path.utf8_string(); }
    bool IsFolder() const { return !path_utf8.empty() && path_utf8.back() == '/'; }
    // The path up to and with its last "/" ("" for an item at the top).
    std::string_view FolderPart() const { return std::string_view(path_utf8).substr(0, path_utf8.rfind('/') + 1); }
};
