/*
 * Joins host and port as "host:port", prefixing the scheme only for SFTP.
 */
#include "wizard/AccountAddress.h"

wxString AccountAddress(FtpProtocol protocol, const wxString& host, int port)
{
    const wxString address = host + wxString::Format(":%d", port);
    return protocol == FtpProtocol::Sftp ? FtpUrlScheme(protocol) + "://" + address : address;
}
