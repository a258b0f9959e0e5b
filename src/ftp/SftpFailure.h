#pragma once
// The cause of a failed SFTP operation, from libcurl's result, its particulars (the SFTP status
// it quotes, "mkdir command failed: Permission denied") and the host key check, so that callers
// name the real cause as they do for FTP. Pure function, any thread.
#include <wx/string.h>

#include "ftp/SshHostKey.h"

enum class SftpFailure {
    None,
    HostKeyUnknown,    // refused: the key is neither in known_hosts nor pinned
    HostKeyChanged,    // refused: known_hosts lists another key (someone may be intercepting)
    LoginRefused,      // password, key, passphrase or agent not accepted
    PermissionDenied,
    NoSuchFile,        // no such file or folder
    DiskFull,          // no space left, or over quota
    ConnectionLost,    // no connection, or it broke off
    Other,
};

SftpFailure ClassifySftpFailure(int result, const wxString& detail, HostKeyVerdict verdict);
