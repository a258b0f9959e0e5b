#pragma once
// How an installation's FTP connections use TLS (explicit: AUTH TLS on the control connection,
// PROT P for the data connections), and the SHA-256 fingerprint of a certificate the user chose
// to trust although it does not verify. Kept in the install settings and the installation
// record ("ftp_tls", "ftp_tls_fingerprint"); a record without them means FTP_TLS_TRY.
#include <wx/string.h>

enum FtpTlsMode : int {
    FTP_TLS_TRY = 0,       // TLS when the server offers it, plain FTP otherwise
    FTP_TLS_REQUIRED = 1,  // TLS or no connection
    FTP_TLS_OFF = 2,       // plain FTP
};

// "try", "required", "off".
wxString FtpTlsModeName(FtpTlsMode mode);
// The mode of a name (case ignored); false for anything else.
bool ParseFtpTlsMode(const wxString& name, FtpTlsMode* mode);

// A SHA-256 fingerprint as 32 upper-case hex pairs joined by ":" (as openssl x509 -fingerprint
// prints it), from hex with or without ":" in any case; "" when text is not such a fingerprint.
wxString NormalizeFingerprint(const wxString& text);
