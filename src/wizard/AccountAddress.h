#pragma once
// How the wizard names the server of an account in its lists: "host:port" for FTP, and with the
// scheme for SFTP ("sftp://host:port"), so that an SFTP account is told from an FTP one at a glance.
#include "state/FtpProtocol.h"

#include <wx/string.h>

wxString AccountAddress(FtpProtocol protocol, const wxString& host, int port);
