#pragma once
// The SSH server's host key on an SFTP client's connections: which keys are trusted (the user's
// known_hosts file, and a pinned SHA-256 fingerprint the user accepted), and what the key of the
// last connection was and why it was accepted or refused.
//
// A key is accepted when known_hosts lists it for the host (and port), or when its fingerprint is
// the pinned one. Everything else is refused before the login is sent: an unknown key (the caller
// may show KeyType and Fingerprint, ask, and try again with the fingerprint pinned), and a key
// that differs from the one known_hosts lists for the host, even when it is the pinned one (the
// known_hosts entry is the user's own, and a changed key may mean that someone is intercepting
// the connection). known_hosts is only read, never written.
#include <wx/string.h>

#include <curl/curl.h>

#include <cstddef>
#include <string>

enum class HostKeyVerdict {
    NotChecked,  // no SSH connection was made (yet)
    Known,       // listed in known_hosts
    Pinned,      // the pinned fingerprint
    Unknown,     // neither: refused
    Changed,     // known_hosts lists another key for the host: refused
};

class SshHostKeyCheck {
public:
    // Puts the check on an SFTP handle: knownHostsFile "" for the user's ~/.ssh/known_hosts; pin
    // "SHA256:" + base64 as ssh-keygen prints it (the prefix and trailing "=" optional), "" for none.
    void Apply(CURL* handle, const wxString& knownHostsFile, const wxString& pin);
    // Forgets the key seen.
    void Reset();

    HostKeyVerdict Verdict() const { return verdict_; }
    bool Refused() const { return verdict_ == HostKeyVerdict::Unknown || verdict_ == HostKeyVerdict::Changed; }
    // Of the key seen: its type as SSH names it ("ssh-ed25519") and "SHA256:" + unpadded base64.
    const wxString& KeyType() const { return keyType_; }
    const wxString& Fingerprint() const { return fingerprint_; }

    // "SHA256:" + unpadded base64 of the SHA-256 of a public key in SSH's wire form.
    static wxString FingerprintOf(const unsigned char* blob, std::size_t length);
    // The type name that opens a public key in SSH's wire form; "" when the blob is malformed.
    static wxString KeyTypeOf(const unsigned char* blob, std::size_t length);

    static wxString NormalizeHostKeyFingerprint(const wxString& fingerprint);

private:
    static int OnKey(CURL* handle, const curl_khkey* known, const curl_khkey* found, curl_khmatch match, void* self);
    curl_khstat Judge(const curl_khkey& found, curl_khmatch match);

    wxString pin_;
    HostKeyVerdict verdict_ = HostKeyVerdict::NotChecked;
    wxString keyType_;
    wxString fingerprint_;
};
