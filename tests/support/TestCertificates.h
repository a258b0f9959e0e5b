#pragma once
// Certificates for FTP over TLS tests, made with the openssl program into a folder of the test:
// a test authority, a server certificate it signed for 127.0.0.1, and two self-signed ones for
// 127.0.0.1 (the second stands for a certificate that changed).
#include <string>

namespace testsupport {

struct TestCertificates {
    struct Pair {
        std::string certificate;  // PEM file
        std::string key;          // PEM file
        std::string fingerprint;  // SHA-256, "AB:CD:..." as openssl prints it
    };
    std::string authority;  // the test authority's certificate (PEM), for the client's CA file
    Pair trusted;           // signed by the test authority
    Pair selfSigned;
    Pair otherSelfSigned;

    // False with *error when openssl fails.
    bool Make(const std::string& folder, std::string* error);
};

}  // namespace testsupport
