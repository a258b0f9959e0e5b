#pragma once
// One unit of work of the upload pool: a file or folder on the server with the FTP account it
// belongs to. The pool builds a list of them from the package archive (upload) or gets one from
// the engine (removal, permissions); plain value, copied freely.
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>

struct FTPWorkItem {
    shared_install_settings settings;  // the account: the item's base URL is settings->FtpLoginDirUrl()
    wxString path;              // relative to the FTP folder; a folder ends in "/"
    wxString permission;        // wanted mode as octal text ("644"); may be empty (zip entries)
    bool custom = false;        // the package marks the permission as its own (sticky bit)
    int32_t size = 0;           // bytes; 0 for folders

    bool IsFolder() const { return path.EndsWith("/"); }
};
