/*
 * Maps the two FTP protocols to their names, default ports and URL schemes; the scheme is the name
 * itself.
 */
#include "state/FtpProtocol.h"

wxString FtpProtocolName(FtpProtocol protocol) { return protocol == FtpProtocol::Sftp ? "sftp" : "ftp"; }

bool ParseFtpProtocol(const wxString& name, FtpProtocol* protocol)
{
    // Compares against the same names FtpProtocolName gives, so "SFTP" parses to Sftp. On failure,
    // *protocol is left untouched.
    for (FtpProtocol candidate : {FtpProtocol::Ftp, FtpProtocol::Sftp}) {
        if (name.IsSameAs(FtpProtocolName(candidate), false)) {
            *protocol = candidate;
            return true;
        }
    }
    return false;
}

int DefaultFtpPort(FtpProtocol protocol) { return protocol == FtpProtocol::Sftp ? 22 : 21; }

wxString FtpUrlScheme(FtpProtocol protocol) { return FtpProtocolName(protocol); }
