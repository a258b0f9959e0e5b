#pragma once
// The process-wide SSH settings of SFTP connections, read by every client when it sets up an
// SFTP operation (the upload pool's threads, the folder browser's worker and the engine's tasks
// each have clients of their own), as the FTP over TLS settings are (FtpTlsPeer.h). Set while no
// transfer runs.
//
// Besides the password in the URL, a login may use a private key file (OpenSSH or PEM form; its
// public half is taken from keyFile + ".pub" when that exists, else derived from the private key)
// with its passphrase, and the user's SSH agent (SSH_AUTH_SOCK). The passphrase is handed to
// libcurl only; it is never logged or written anywhere.
#include <wx/string.h>

struct SshSettings {
    wxString keyFile;         // "" for no key file
    wxString passphrase;      // of keyFile; "" when it has none
    bool useAgent = false;
    wxString knownHostsFile;  // "" for the user's ~/.ssh/known_hosts
    wxString hostKeyPin;      // a host key fingerprint the user accepted (SshHostKey.h); "" for none
};

// Returns the previous settings.
SshSettings SetSshSettings(const SshSettings& settings);
SshSettings GetSshSettings();
