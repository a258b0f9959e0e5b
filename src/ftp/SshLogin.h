#pragma once
// How an SFTP client logs in besides the password in the URL: a private key file (OpenSSH or PEM
// form; its public half is taken from keyFile + ".pub" when that exists, else derived from the
// private key), its passphrase, and the user's SSH agent (SSH_AUTH_SOCK). The passphrase is
// handed to libcurl only; it is never logged or kept anywhere else.
#include <wx/string.h>

struct SshLogin {
    wxString keyFile;     // "" for no key file
    wxString passphrase;  // of keyFile; "" when it has none
    bool useAgent = false;
};
