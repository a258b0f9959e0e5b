#pragma once
// TLS on an FTP client's connections: the process-wide TLS settings (mode, pinned certificate,
// trusted CA file), the options that put them on a libcurl handle, and what one operation's
// connections showed (the certificate, why it did not verify, the protocol and cipher).
//
// Verification is libcurl's own (peer and host name against the system's or the CA file's
// authorities), with one exception: when the installation pins a certificate, the chain check is
// replaced by an exact comparison of the certificate's SHA-256 fingerprint, on every connection
// (control and data), and the host name is not checked (the user accepted exactly that
// certificate, whatever name it carries). A certificate pin, not a public-key pin
// (CURLOPT_PINNEDPUBLICKEY): the user is shown and accepts a certificate, and a new certificate
// made over the same key must be shown again. The comparison runs inside OpenSSL's chain
// verification (CURLOPT_SSL_CTX_FUNCTION), before any command is sent; a libcurl built without
// that hook refuses the pinned connection instead of accepting it unchecked.
#include "state/FtpTlsMode.h"

#include <wx/string.h>

#include <curl/curl.h>

#include <mutex>
#include <string>

struct FtpTlsSettings {
    FtpTlsMode mode = FTP_TLS_TRY;
    wxString fingerprint;  // NormalizeFingerprint form; "" for none
    wxString ca_file;      // extra authorities (PEM); "" for the system's
};

// Read by every client when it sets up an FTP operation; set while no transfer runs (as the
// active mode, FTPSettings.h). Returns the previous settings.
FtpTlsSettings SetFtpTls(const FtpTlsSettings& settings);
FtpTlsSettings GetFtpTls();

// The server's certificate as seen during the handshake.
struct TlsCertificate {
    wxString subject;
    wxString issuer;
    wxString not_before;
    wxString not_after;
    wxString fingerprint;  // SHA-256, NormalizeFingerprint form
    wxString problem;      // why it did not verify; "" when it did (or was the pinned one)
    bool pinned_mismatch = false;

    bool Seen() const { return !fingerprint.empty(); }
    // Several lines naming every field, for a message or the log.
    wxString Describe() const;
};

// What the connections of one operation (of a kept handle: since it was opened) showed. Written by the transferring thread's callbacks.
class TlsPeerCheck {
public:
    // Puts the TLS options of settings on an FTP handle (none for FTP_TLS_OFF). False when this
    // libcurl cannot carry them safely (a pin without OpenSSL's hook); the operation must not run.
    bool Apply(CURL* handle, const FtpTlsSettings& settings);
    void Reset();
    void ForgetCertificate() { certificate_ = TlsCertificate(); }

    bool UsedTls() const { return handshakes_ > 0; }
    int Handshakes() const { return handshakes_; }
    const std::string& Version() const { return version_; }
    const std::string& Cipher() const { return cipher_; }
    const TlsCertificate& Certificate() const { return certificate_; }

private:
    static CURLcode OnContext(CURL* handle, void* context, void* self);
    static int OnVerify(struct x509_store_ctx_st* store, void* self);
    static void OnInfo(const struct ssl_st* ssl, int where, int value);

    std::string pin_;  // the pinned fingerprint, as text
    int handshakes_ = 0;
    std::string version_;
    std::string cipher_;
    TlsCertificate certificate_;
};

// What the user is told about FTP over TLS, in the user's language: the question whether to trust
// a certificate that does not verify (description: TlsCertificate::Describe()), and the notice
// for a server that offers no TLS.
wxString TrustCertificateQuestion(const wxString& description);
wxString UnencryptedFtpNotice();

// The log line of a finished FTP operation: whether its connections used TLS; the protocol and
// cipher are named the first time in the process a connection used TLS. label names the
// connection ("Server test", "FTP thread 2").
wxString TlsLogLine(const TlsPeerCheck& check, const wxString& label);
