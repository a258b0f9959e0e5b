#pragma once
// Receiver of a server test (task 2) or an HTTP test (task 6), implemented by the page that
// started it. Called on the worker thread; implementations only set progress flags or post events.
#include "engine/base/EngineCodes.h"

#include <wx/string.h>

class CTestListener {
public:
    virtual ~CTestListener() = default;

    virtual void OnTestStage(int code) = 0;
    virtual void OnTestResult(bool found) = 0;
    // response_code: FTP or HTTP reply code; result_code: libcurl result; text: what to show.
    virtual void OnTestFailed(int response_code, int result_code, const wxString& text) = 0;
    // The server test's failure (task 2, remote): kind names the part that failed, text its cause
    // as it came. A receiver that does not tell the kinds apart gets OnTestFailed.
    virtual void OnServerTestFailed(ServerTestFailure /*kind*/, int response_code, int result_code,
                                    const wxString& text)
    {
        OnTestFailed(response_code, result_code, text);
    }
    virtual void OnTestsPassed() = 0;
    // The web address search of a remote server test found the install folder on the web. The
    // worker changes no live setting: the receiver takes the address into the settings on the
    // controlling thread (CInstallSequence does).
    virtual void OnWebAddressFound(const wxString& /*address*/) {}
    // The server test's connection stood, over TLS or plain FTP (the password unencrypted).
    virtual void OnFtpEncryption(FtpEncryption /*encryption*/) {}
    // The server offers TLS, but its certificate does not verify and none is pinned: the question
    // whether to trust exactly this certificate. OnTestFailed follows. description names subject,
    // issuer, validity, fingerprint and the reason; fingerprint is the one to pin.
    virtual void OnUntrustedCertificate(const wxString& /*description*/, const wxString& /*fingerprint*/) {}
    // The SFTP server's host key is neither in known_hosts nor pinned: the question whether to
    // trust exactly this key. OnServerTestFailed follows. key_type as SSH names it, fingerprint
    // "SHA256:" + base64, the one to pin.
    virtual void OnUnknownHostKey(const wxString& /*key_type*/, const wxString& /*fingerprint*/) {}
};
