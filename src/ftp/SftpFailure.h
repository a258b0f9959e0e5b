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

// writing: the operation was an upload. OpenSSH's server answers a write that the disk or the
// quota refuses with SFTP's generic failure status, which libcurl reports as CURLE_SSH without
// particulars; the open before it has passed the path and permission checks, so an upload that
// fails so is taken for a full disk.
SftpFailure ClassifySftpFailure(int result, const wxString& detail, HostKeyVerdict verdict, bool writing = false);

// The user text for a cause (translated), worded as FTPErrorMessage words FTP's; empty for None
// and Other (callers then show CCurlClient::GetErrorText). The host key texts name the key's
// type and fingerprint.
wxString SftpFailureMessage(SftpFailure cause, const wxString& keyType = wxString(),
                            const wxString& fingerprint = wxString());

// The host key of an SFTP server as the user sees it: "ssh-ed25519 key, fingerprint SHA256:...".
wxString DescribeHostKey(const wxString& keyType, const wxString& fingerprint);

// The question whether to trust an unknown host key for this installation.
wxString TrustHostKeyQuestion(const wxString& keyType, const wxString& fingerprint);
