#pragma once
// The FTP account details as the user entered them on the FTP account page: the protocol, the
// server, the folder on it, the login and the port. Over SFTP the login may also use a key file
// (its passphrase goes in apart, as the password does) or the user's SSH agent.
#include "state/FtpProtocol.h"

#include <wx/string.h>

struct ftp_account {
    wxString host;
    wxString folder;
    wxString user;
    wxString password;
    int port = 21;
    FtpProtocol protocol = FtpProtocol::Ftp;
    wxString ssh_key_file;
    bool ssh_agent = false;
};
