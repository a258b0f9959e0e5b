#pragma once
// What the FTP tests and the helper scripts found out about the server. One record per
// CInstaller, zeroed (with the permission texts "644" and "755") when the engine is made and
// never reset; a task copies it whole (CInstaller::Capabilities), changes its copy and writes it
// back whole (SetCapabilities).
#include <wx/string.h>

struct server_capabilities {
    // FTP capability test
    bool can_make_folders = false;
    bool can_upload = false;
    bool can_remove_folders = false;
    bool can_delete_files = false;
    bool can_overwrite = false;
    // CHMOD test
    bool chmod_quoting = false;
    bool chmod_tested = false;
    bool chmod_works = false;
    // helper-script answers
    bool thread_safe = false;
    bool cgi = false;
    bool debug = false;
    bool safe_mode = false;
    bool loaders_present = false;
    bool loaders_loaded = false;
    bool gzip = false;
    bool unzip = false;
    bool dl = false;
    bool extension_folder_exists = false;
    bool url_open = false;
    bool can_write = false;
    bool can_append = false;
    bool debugger_extension = false;
    bool ixed_extension = false;
    wxString server_software;   // up to 99 characters
    wxString os_name;           // up to 10
    wxString machine;           // up to 10
    wxString uname;             // up to 1024
    wxString php_version_text;  // up to 256
    wxString extension_folder;  // up to 255
    wxString file_permission = "644";
    wxString folder_permission = "755";
    int loader_major = 0;
    int loader_minor = 0;
    int php_major = 0;
    int php_minor = 0;
    int php_patch = 0;
};
