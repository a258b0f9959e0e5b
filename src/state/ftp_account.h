#pragma once
// The FTP account details as the user entered them on the FTP account page: the server, the
// folder on it, the login and the port.
#include <wx/string.h>

struct ftp_account {
    wxString host;
    wxString folder;
    wxString user;
    wxString password;
    int port = 21;
};
