#pragma once
// What the GUI says about an SFTP server's host key that was refused: the question whether to
// trust an unknown key (naming its type and SHA-256 fingerprint, so that the user can compare it
// with the one the host publishes), and the warning about a key that differs from the one the
// user's known_hosts file lists. Translated; any thread.
#include <wx/string.h>

// The question, ending in a Yes/No choice: Yes trusts exactly this key.
wxString UnknownHostKeyText(const wxString& key_type, const wxString& fingerprint);
// The refusal of a changed key: someone may be intercepting the connection.
wxString ChangedHostKeyText(const wxString& key_type, const wxString& fingerprint);
