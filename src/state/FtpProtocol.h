#pragma once
// Which file transfer protocol an installation's account speaks: FTP (with or without TLS, see
// FtpTlsMode.h) or SFTP (SSH file transfer). Kept in the install settings and the installation
// record ("ftp_protocol"); a record without it means FTP.
#include <wx/string.h>

enum class FtpProtocol : int {
    Ftp = 0,
    Sftp = 1,
};

// "ftp", "sftp".
wxString FtpProtocolName(FtpProtocol protocol);
// The protocol of a name (case ignored); false for anything else.
bool ParseFtpProtocol(const wxString& name, FtpProtocol* protocol);
// The port a server of the protocol listens on unless told otherwise: 21 and 22.
int DefaultFtpPort(FtpProtocol protocol);
// The scheme of the client's addresses: "ftp" and "sftp".
wxString FtpUrlScheme(FtpProtocol protocol);
