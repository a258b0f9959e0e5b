#include "ftp/FtpTlsPeer.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>

#include "platform/ProcessWide.h"
#include "platform/TextBytes.h"
#include "translation/Translate.h"

namespace {

// Never destroyed: a detached worker may still set up a connection while the process exits.
platform::ProcessWide<FtpTlsSettings>& Shared()
{
    static auto* shared = new platform::ProcessWide<FtpTlsSettings>;
    return *shared;
}
std::atomic<bool> g_tlsNamed{false};  // the protocol and cipher are in the log

wxString NameText(X509_NAME* name)
{
    if (!name) return wxString();
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return wxString();
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    wxString text = wxString::FromUTF8(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

wxString TimeText(const ASN1_TIME* time)
{
    if (!time) return wxString();
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return wxString();
    ASN1_TIME_print(bio, time);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    wxString text = wxString::FromUTF8(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

wxString Fingerprint(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return wxString();
    wxString hex;
    for (unsigned int i = 0; i < length; ++i) hex += wxString::Format("%02X", digest[i]);
    return NormalizeFingerprint(hex);
}

}  // namespace

FtpTlsSettings SetFtpTls(const FtpTlsSettings& settings)
{
    return Shared().Exchange(settings);
}

FtpTlsSettings GetFtpTls()
{
    return Shared().Get();
}

wxString TlsCertificate::Describe() const
{
    wxString text;
    text << "Subject: " << subject << "\n"
         << "Issuer: " << issuer << "\n"
         << "Valid from: " << not_before << "\n"
         << "Valid until: " << not_after << "\n"
         << "SHA-256 fingerprint: " << fingerprint << "\n";
    if (!problem.empty()) text << "Problem: " << problem << "\n";
    return text;
}

void TlsPeerCheck::Reset()
{
    handshakes_ = 0;
    version_.clear();
    cipher_.clear();
    certificate_ = TlsCertificate();
}

bool TlsPeerCheck::Apply(CURL* handle, const FtpTlsSettings& settings)
{
    pin_ = platform::BytesFromText(settings.fingerprint);
    if (settings.mode == FTP_TLS_OFF) {
        curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        return true;
    }
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     static_cast<long>(settings.mode == FTP_TLS_REQUIRED ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // AUTH TLS first (not AUTH SSL); the data connections resume the control connection's
    // session, which servers such as vsftpd demand by default.
    curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 1L);
    // TLS 1.2 exactly: under TLS 1.3 libcurl 7.88 keeps the ticket of an upload's data connection,
    // which it closes before the server's ticket is settled, and the next data connection then
    // resumes nothing ("522 SSL connection failed: session reuse required" from vsftpd). Under
    // 1.2 every data connection resumes the control connection's session.
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, pin_.empty() ? 2L : 0L);
    if (!settings.ca_file.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, platform::BytesFromText(settings.ca_file).c_str());
    const bool hooked = curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &TlsPeerCheck::OnContext) == CURLE_OK &&
                        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this) == CURLE_OK;
    // Without the hook the certificate is still verified by libcurl, but a pin cannot be honoured.
    return hooked || pin_.empty();
}

// Called for every new TLS connection of the handle (control and data), before the handshake.
CURLcode TlsPeerCheck::OnContext(CURL*, void* context, void* self)
{
    SSL_CTX* ctx = static_cast<SSL_CTX*>(context);
    // libcurl has set SSL_VERIFY_PEER (VERIFYPEER is always on), so a failed check here ends
    // the handshake.
    SSL_CTX_set_cert_verify_callback(ctx, &TlsPeerCheck::OnVerify, self);
    SSL_CTX_set_info_callback(ctx, &TlsPeerCheck::OnInfo);
    SSL_CTX_set_app_data(ctx, self);
    return CURLE_OK;
}

// Replaces OpenSSL's chain verification: records the certificate, then verifies the chain as
// OpenSSL would, or with a pin compares the fingerprint alone.
int TlsPeerCheck::OnVerify(X509_STORE_CTX* store, void* self)
{
    TlsPeerCheck& check = *static_cast<TlsPeerCheck*>(self);
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (!leaf) return 0;
    TlsCertificate seen;
    seen.subject = NameText(X509_get_subject_name(leaf));
    seen.issuer = NameText(X509_get_issuer_name(leaf));
    seen.not_before = TimeText(X509_get0_notBefore(leaf));
    seen.not_after = TimeText(X509_get0_notAfter(leaf));
    seen.fingerprint = Fingerprint(leaf);
    int ok = 0;
    if (!check.pin_.empty()) {
        ok = !seen.fingerprint.empty() && platform::BytesFromText(seen.fingerprint) == check.pin_;
        if (!ok) {
            seen.pinned_mismatch = true;
            seen.problem = "the certificate is not the one accepted for this installation (its fingerprint was " +
                           wxString::FromUTF8(check.pin_) + ")";
            X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        }
    } else {
        ok = X509_verify_cert(store) == 1;
        if (!ok) seen.problem = wxString::FromUTF8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    }
    // Keep the first certificate that failed; otherwise the latest one.
    if (check.certificate_.problem.empty()) check.certificate_ = seen;
    return ok ? 1 : 0;
}

void TlsPeerCheck::OnInfo(const SSL* ssl, int where, int)
{
    if (!(where & SSL_CB_HANDSHAKE_DONE)) return;
    void* self = SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl));
    if (!self) return;
    TlsPeerCheck& check = *static_cast<TlsPeerCheck*>(self);
    ++check.handshakes_;
    check.version_ = SSL_get_version(ssl);
    const char* cipher = SSL_get_cipher_name(ssl);
    check.cipher_ = cipher ? cipher : "";
}

wxString TrustCertificateQuestion(const wxString& description)
{
    return Translate("The FTP server's certificate could not be verified.\n\n") + description +
           Translate("\nTrust exactly this certificate for this installation?");
}

wxString UnencryptedFtpNotice()
{
    return Translate("The FTP server does not offer encryption (TLS): the password and the files travel unencrypted.");
}

wxString TlsLogLine(const TlsPeerCheck& check, const wxString& label)
{
    if (!check.UsedTls()) return label + ": plain FTP (no TLS); the password travels unencrypted\n";
    wxString line = label + ": FTP over TLS";
    if (!g_tlsNamed.exchange(true))
        line += " (" + wxString::FromUTF8(check.Version()) + ", " + wxString::FromUTF8(check.Cipher()) + ")";
    return line + "\n";
}
