#include "support/TestCertificates.h"

#include <filesystem>

#include "support/support.h"

namespace testsupport {

namespace {

// On a nonzero exit, *error gets the command line followed by everything it printed; *out is
// written only on success.
bool Run(const std::string& command, std::string* error, std::string* out = nullptr)
{
    std::string output;
    if (RunCommand(command + " 2>&1", &output) == 0) {
        if (out) *out = output;
        return true;
    }
    *error = command + ": " + output;
    return false;
}

// The name also becomes the subject's O field, so the two self-signed certificates differ in
// subject as well as in key.
bool MakeSelfSigned(const std::string& folder, const std::string& name, TestCertificates::Pair* pair,
                    std::string* error)
{
    pair->certificate = folder + "/" + name + ".pem";
    pair->key = folder + "/" + name + ".key";
    return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=127.0.0.1/O=" + name +
                   "' -addext subjectAltName=IP:127.0.0.1 -keyout " + pair->key + " -out " + pair->certificate,
               error);
}

bool ReadFingerprint(TestCertificates::Pair* pair, std::string* error)
{
    std::string out;
    // Needs pair->certificate to exist, so Make calls this only after every certificate has been
    // written.
    if (!Run("openssl x509 -noout -fingerprint -sha256 -in " + pair->certificate, error, &out)) return false;
    // "sha256 Fingerprint=AB:CD:...\n"
    const size_t at = out.find('=');
    if (at == std::string::npos) {
        *error = "no fingerprint in: " + out;
        return false;
    }
    // 95 characters are 32 hex pairs (64) plus 31 colons, so the substring ends before the
    // trailing newline.
    pair->fingerprint = out.substr(at + 1, 95);
    return true;
}

}  // namespace

bool TestCertificates::Make(const std::string& folder, std::string* error)
{
    std::filesystem::create_directories(folder);
    authority = folder + "/authority.pem";
    const std::string authorityKey = folder + "/authority.key";
    trusted.certificate = folder + "/trusted.pem";
    trusted.key = folder + "/trusted.key";
    const std::string extensions = folder + "/trusted.ext";
    // The signing step below takes the IP alternative name and CA:FALSE from this file through
    // -extfile.
    WriteFile(extensions, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // The order matters: the authority and the request must exist before the signing step, and
    // fingerprints are read only after all three certificates are made.
    return Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tarnwick Test Authority' -keyout " +
                   authorityKey + " -out " + authority,
               error) &&
           Run("openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout " + trusted.key + " -out " + folder +
                   "/trusted.csr",
               error) &&
           Run("openssl x509 -req -days 2 -in " + folder + "/trusted.csr -CA " + authority + " -CAkey " + authorityKey +
                   " -CAcreateserial -extfile " + extensions + " -out " + trusted.certificate,
               error) &&
           MakeSelfSigned(folder, "selfsigned", &selfSigned, error) &&
           MakeSelfSigned(folder, "other", &otherSelfSigned, error) && ReadFingerprint(&trusted, error) &&
           ReadFingerprint(&selfSigned, error) && ReadFingerprint(&otherSelfSigned, error);
}

}  // namespace testsupport
