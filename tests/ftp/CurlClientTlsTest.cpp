// The client's FTP over TLS against vsftpd on loopback with certificates made for the test: which
// certificates it accepts in which mode, what it reports of a refused one, and that the control
// and data connections are encrypted.
#include <gtest/gtest.h>

#include <algorithm>

#include "ftp/CurlClient.h"
#include "ftp/FtpTlsPeer.h"
#include "support/FtpDaemon.h"
#include "support/TestCertificates.h"
#include "support/support.h"

namespace {

using testsupport::TestCertificates;

class CurlClientTlsTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        std::string error;
        ASSERT_TRUE(certificates.Make(InSandbox("certificates"), &error)) << error;
        previous = GetFtpTls();
    }
    void TearDown() override
    {
        client.CloseHandle();
        ftp.Stop();
        SetFtpTls(previous);
        SandboxedTest::TearDown();
    }
    void StartServer(const TestCertificates::Pair* pair, bool required = false)
    {
        if (pair) ftp.UseTls(pair->certificate, pair->key, required);
        else ftp.UseTls("", "", false);
        ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    }
    void UseClientTls(FtpTlsMode mode, const std::string& fingerprint = "", bool trustAuthority = true)
    {
        FtpTlsSettings tls;
        tls.mode = mode;
        tls.fingerprint = NormalizeFingerprint(fingerprint);
        if (trustAuthority) tls.ca_file = certificates.authority;
        SetFtpTls(tls);
    }
    // Logs in, uploads a file, lists the folder: control and data connections.
    int Session()
    {
        if (!client.OpenHandle()) return -1;
        int result = client.FTPChDir(ftp.Url(), "", true);
        if (result != 0) return result;
        result = client.PutData(ftp.Url("t.txt"), "hello", 5, false, true);
        if (result != 0) return result;
        std::string listing;
        return client.GetURLTimeout(ftp.Url(), listing, 30, true);
    }
    int Count(const std::string& command) const
    {
        const std::vector<std::string> commands = ftp.Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    TestCertificates certificates;
    testsupport::FtpDaemon ftp;
    CCurlClient client;
    FtpTlsSettings previous;
};

TEST_F(CurlClientTlsTest, CertificateOfTrustedAuthorityEncryptsControlAndDataConnections)
{
    StartServer(&certificates.trusted);
    UseClientTls(FTP_TLS_TRY);
    ASSERT_EQ(Session(), 0) << client.GetErrorText() << client.GetTls().Certificate().Describe();
    EXPECT_TRUE(client.GetTls().UsedTls());
    EXPECT_NE(client.GetTls().Version().find("TLS"), std::string::npos);
    EXPECT_FALSE(client.GetTls().Cipher().empty());
    // One control connection: AUTH TLS before the login, PROT P before each transfer; vsftpd
    // refuses a data connection that does not resume the control connection's session.
    EXPECT_EQ(ftp.Connections(), 1);
    const std::vector<std::string> commands = ftp.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "AUTH TLS");
    EXPECT_GE(Count("PROT P"), 1);
    EXPECT_EQ(testsupport::ReadFile(ftp.AccountFolder() + "/t.txt"), "hello");
}

TEST_F(CurlClientTlsTest, CertificatesThatDoNotVerifyAreRefusedWithTheirDetails)
{
    struct Case {
        const char* name;
        bool selfSigned;       // else the trusted certificate without the authority's file
        bool trustAuthority;
    };
    for (const Case& c : {Case{"self-signed", true, true}, Case{"unknown authority", false, false}}) {
        SCOPED_TRACE(c.name);
        const TestCertificates::Pair& pair = c.selfSigned ? certificates.selfSigned : certificates.trusted;
        StartServer(&pair);
        UseClientTls(FTP_TLS_TRY, "", c.trustAuthority);
        EXPECT_EQ(Session(), CURLE_PEER_FAILED_VERIFICATION);
        const TlsCertificate& seen = client.GetTls().Certificate();
        EXPECT_EQ(seen.fingerprint, wxString(pair.fingerprint));
        EXPECT_NE(seen.subject.find("CN=127.0.0.1"), wxString::npos) << seen.subject;
        EXPECT_FALSE(seen.issuer.empty());
        EXPECT_FALSE(seen.not_after.empty());
        EXPECT_FALSE(seen.problem.empty());
        EXPECT_FALSE(seen.pinned_mismatch);
        // Nothing was sent past the handshake: no login.
        EXPECT_EQ(Count("PASS " + ftp.Password()), 0);
        for (const std::string& command : ftp.Commands()) EXPECT_EQ(command.rfind("USER", 0), std::string::npos);
        client.CloseHandle();
        ftp.Stop();
    }
}

TEST_F(CurlClientTlsTest, PinnedCertificateIsAcceptedAndNoOther)
{
    StartServer(&certificates.selfSigned);
    UseClientTls(FTP_TLS_REQUIRED, certificates.selfSigned.fingerprint, false);
    ASSERT_EQ(Session(), 0) << client.GetErrorText() << client.GetTls().Certificate().Describe();
    EXPECT_TRUE(client.GetTls().UsedTls());
    client.CloseHandle();
    ftp.Stop();

    // The same name, another certificate: refused, also with a system or test authority.
    StartServer(&certificates.otherSelfSigned);
    EXPECT_EQ(Session(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(client.GetTls().Certificate().pinned_mismatch);
    EXPECT_EQ(client.GetTls().Certificate().fingerprint, wxString(certificates.otherSelfSigned.fingerprint));
    client.CloseHandle();
    ftp.Stop();
    StartServer(&certificates.trusted);
    UseClientTls(FTP_TLS_REQUIRED, certificates.selfSigned.fingerprint, true);
    EXPECT_EQ(Session(), CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(CurlClientTlsTest, ModesAgainstServersWithAndWithoutTls)
{
    struct Case {
        const char* name;
        bool serverTls;
        bool serverRequires;
        FtpTlsMode mode;
        int result;
        bool encrypted;
    };
    const Case cases[] = {
        {"try, plain server", false, false, FTP_TLS_TRY, 0, false},
        {"required, plain server", false, false, FTP_TLS_REQUIRED, CURLE_USE_SSL_FAILED, false},
        {"off, server offering TLS", true, false, FTP_TLS_OFF, 0, false},
        {"try, server requiring TLS", true, true, FTP_TLS_TRY, 0, true},
        {"off, server requiring TLS", true, true, FTP_TLS_OFF, CURLE_LOGIN_DENIED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.serverTls ? &certificates.trusted : nullptr, c.serverRequires);
        UseClientTls(c.mode);
        EXPECT_EQ(Session(), c.result) << client.GetErrorText();
        EXPECT_EQ(client.GetTls().UsedTls(), c.encrypted);
        EXPECT_EQ(Count("AUTH TLS"), c.mode == FTP_TLS_OFF ? 0 : 1);
        client.CloseHandle();
        ftp.Stop();
    }
}

TEST(FtpTlsText, FingerprintsAndModes)
{
    const wxString canonical =
        "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
    EXPECT_EQ(NormalizeFingerprint(canonical.Lower()), canonical);
    EXPECT_EQ(NormalizeFingerprint("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"), canonical);
    for (const char* bad : {"", "AB:CD", "XY:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89"})
        EXPECT_EQ(NormalizeFingerprint(bad), "") << bad;
    for (FtpTlsMode mode : {FTP_TLS_TRY, FTP_TLS_REQUIRED, FTP_TLS_OFF}) {
        FtpTlsMode read = FTP_TLS_OFF;
        EXPECT_TRUE(ParseFtpTlsMode(FtpTlsModeName(mode).Upper(), &read));
        EXPECT_EQ(read, mode);
    }
    FtpTlsMode unchanged = FTP_TLS_OFF;
    EXPECT_FALSE(ParseFtpTlsMode("yes", &unchanged));
    EXPECT_EQ(unchanged, FTP_TLS_OFF);
}

}  // namespace
