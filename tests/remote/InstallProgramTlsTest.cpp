// tarnwick-install over FTP with TLS against vsftpd on loopback, with certificates made for the
// test: a certificate of a trusted authority, a self-signed one (refused until pinned), a
// changed one, a server that demands TLS and one without it. In every case the password stays
// out of the output, the logs and the record.
#include "RemoteFixture.h"

#include "engine/run/CBatchSequence.h"
#include "support/FtpDaemon.h"
#include "support/InstallProgram.h"
#include "support/TestCertificates.h"
#include "support/EngineTestAccess.h"

#include <algorithm>

using namespace remotetest;

namespace {

class InstallProgramTlsTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        std::string error;
        ASSERT_TRUE(certificates_.Make(InSandbox("certificates"), &error)) << error;
        BuildAndOpen({{"index.php", "<?php echo 1;"}, {"lib/a.php", std::string(3000, 'a')}, {"lib/b.php", "b"}});
    }
    void TearDown() override
    {
        ftp_.Stop();
        RemoteTest::TearDown();
    }
    void StartServer(const testsupport::TestCertificates::Pair* pair, bool required = false)
    {
        ftp_.Stop();
        if (pair) ftp_.UseTls(pair->certificate, pair->key, required);
        else ftp_.UseTls("", "", false);
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    }
    testsupport::InstallRun Install(const std::string& extra_settings)
    {
        installer_.reset();  // the program opens the package itself
        const std::string settings = "ftp-host " + ftp_.Host() + "\nftp-port " + std::to_string(ftp_.Port()) +
                                     "\nftp-user " + ftp_.User() + "\nftp-dir " + ftp_.LoginFolder() + "\n" +
                                     extra_settings;
        return testsupport::RunInstallProgram(Sandbox(), settings, InSandbox("package.run"), "--yes",
                                              "TARNWICK_FTP_PASSWORD='" + ftp_.Password() + "'");
    }
    std::string Installed() const { return ftp_.AccountFolder() + "/pkg"; }
    // Every log and record file below the program's home, one after the other.
    std::string Files(const std::string& pattern) const
    {
        std::string text;
        testsupport::RunCommand("find '" + InSandbox("home") + "' -type f -name '" + pattern + "' -exec cat {} +",
                                &text);
        return text;
    }
    void ExpectNoPassword(const testsupport::InstallRun& run) const
    {
        for (const std::string& text : {run.out, run.err, Files("*.txt"), Files("*.conf")})
            EXPECT_EQ(text.find(ftp_.Password()), std::string::npos) << "the password was written out";
    }
    int Count(const std::string& command) const
    {
        const std::vector<std::string> commands = ftp_.Commands();
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    testsupport::TestCertificates certificates_;
    testsupport::FtpDaemon ftp_;
};

TEST_F(InstallProgramTlsTest, TrustedCertificateCarriesTheWholeInstallationOverTls)
{
    StartServer(&certificates_.trusted);
    const testsupport::InstallRun run = Install("ftp-tls-ca-file " + certificates_.authority + "\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    // Every connection, the upload pool's included, switched to TLS before logging in and
    // protected its data connections (which vsftpd only accepts when they resume the session).
    const std::vector<std::string> commands = ftp_.Commands();
    ASSERT_GT(ftp_.Connections(), 1);
    EXPECT_EQ(Count("AUTH TLS"), ftp_.Connections());
    EXPECT_EQ(Count("PROT P"), ftp_.Connections());
    EXPECT_EQ(Count("USER anonymous"), ftp_.Connections());
    const std::string log = Files("*.txt");
    EXPECT_NE(log.find("FTP server test: FTP over TLS (TLSv1.2, "), std::string::npos) << log;
    EXPECT_NE(log.find("FTP connection 1: FTP over TLS"), std::string::npos) << log;
    EXPECT_EQ(log.find("plain FTP"), std::string::npos) << log;
    // The installation is held to TLS from now on.
    EXPECT_NE(Files("*.conf").find("ftp_tls=required"), std::string::npos) << Files("*.conf");
    ExpectNoPassword(run);
}

TEST_F(InstallProgramTlsTest, SelfSignedCertificateIsRefusedUntilPinnedAndAChangedOneAgain)
{
    StartServer(&certificates_.selfSigned);
    const testsupport::InstallRun refused = Install("");
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE((refused.out + refused.err).find(certificates_.selfSigned.fingerprint), std::string::npos)
        << refused.out << refused.err;
    EXPECT_NE((refused.out + refused.err).find("ftp-tls-fingerprint"), std::string::npos);
    EXPECT_EQ(Count("USER anonymous"), 0) << "nothing is sent to a server that is not trusted";
    ExpectNoPassword(refused);

    const testsupport::InstallRun pinned = Install("ftp-tls-fingerprint " + certificates_.selfSigned.fingerprint + "\n");
    ASSERT_EQ(pinned.status, 0) << pinned.out << pinned.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    EXPECT_EQ(Count("AUTH TLS"), ftp_.Connections());
    const std::string record = Files("*.conf");
    EXPECT_NE(record.find("ftp_tls_fingerprint=" + certificates_.selfSigned.fingerprint), std::string::npos) << record;
    ExpectNoPassword(pinned);

    // The same host with another certificate: refused with the reason, nothing sent.
    StartServer(&certificates_.otherSelfSigned);
    const testsupport::InstallRun changed = Install("ftp-tls-fingerprint " + certificates_.selfSigned.fingerprint + "\n");
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("certificate has changed"), std::string::npos) << changed.out << changed.err;
    EXPECT_NE(changed.err.find(certificates_.otherSelfSigned.fingerprint), std::string::npos) << changed.err;
    EXPECT_EQ(Count("USER anonymous"), 0);
    ExpectNoPassword(changed);
}

// The question a front end gets for a certificate that does not verify: No stays (nothing is
// sent), Yes pins that certificate and the installation goes on over TLS.
TEST_F(InstallProgramTlsTest, AcceptingTheCertificatePinsItAndTheUploadGoesOn)
{
    StartServer(&certificates_.selfSigned);
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), ftp_.LoginFolder() + "/");
    SequenceOptions options;  // the whole installation, from the server test on
    options.check_location = true;
    for (const bool trust : {false, true}) {
        SCOPED_TRACE(trust ? "Yes" : "No");
        wxString question;
        CBatchSequence run(*installer_);
        run.trust_certificate = trust;
        run.on_report = [&](const CEngineEvent& event) {
            if (event.GetId() == ENGINE_EVENT_UNTRUSTED_CERTIFICATE) question = event.text;
        };
        const SequenceOutcome outcome = run.Run(options);
        EXPECT_NE(question.find(wxString(certificates_.selfSigned.fingerprint)), wxString::npos) << question;
        EXPECT_NE(question.find("CN=127.0.0.1"), wxString::npos) << question;
        if (!trust) {
            EXPECT_EQ(outcome, OUTCOME_FAILED) << Log(*installer_);
            EXPECT_TRUE(EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint.empty());
            EXPECT_EQ(Count("USER anonymous"), 0);
            continue;
        }
        ASSERT_EQ(outcome, OUTCOME_INSTALLED) << run.LastError();
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint,
                  wxString(certificates_.selfSigned.fingerprint));
        EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls, FTP_TLS_REQUIRED);
        EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
        EXPECT_EQ(Count("AUTH TLS"), ftp_.Connections());
    }
    EXPECT_EQ(Log(*installer_).find(ftp_.Password()), std::string::npos);
}

TEST_F(InstallProgramTlsTest, ServerThatDemandsTlsAndServerWithoutIt)
{
    StartServer(&certificates_.trusted, true);
    const testsupport::InstallRun demanded = Install("ftp-tls-ca-file " + certificates_.authority + "\n");
    ASSERT_EQ(demanded.status, 0) << demanded.out << demanded.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    ExpectNoPassword(demanded);

    // Without TLS such a server refuses the login.
    const testsupport::InstallRun off = Install("ftp-tls off\nftp-tls-ca-file " + certificates_.authority + "\n");
    EXPECT_EQ(off.status, 1) << off.out << off.err;

    StartServer(nullptr);
    const testsupport::InstallRun plain = Install("package-folder plainpkg\n");
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_EQ(ReadTree(ftp_.AccountFolder() + "/plainpkg"), ExpectedTree());
    EXPECT_NE(plain.out.find("Warning: The FTP server does not offer encryption"), std::string::npos) << plain.out;
    EXPECT_NE(Files("*.txt").find("FTP server test: plain FTP (no TLS); the password travels unencrypted"),
              std::string::npos);
    ExpectNoPassword(plain);

    // A server without TLS and an installation that requires it: no connection.
    const testsupport::InstallRun required = Install("ftp-tls required\npackage-folder reqpkg\n");
    EXPECT_EQ(required.status, 1);
    EXPECT_NE(required.err.find("does not offer encryption"), std::string::npos) << required.err;
}

TEST_F(InstallProgramTlsTest, TlsSettingsAreChecked)
{
    StartServer(&certificates_.trusted);
    struct Case {
        std::string settings;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{Case{"ftp-tls sometimes\n", "ftp-tls must be try, required or off"},
                          Case{"ftp-tls-fingerprint AB:CD\n", "ftp-tls-fingerprint must be a SHA-256 fingerprint"},
                          Case{"ftp-tls off\nftp-tls-fingerprint " + certificates_.trusted.fingerprint + "\n",
                               "needs ftp-tls try or required"}}) {
        const testsupport::InstallRun run = Install(c.settings);
        EXPECT_EQ(run.status, 1) << c.settings;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.settings << run.err;
    }
    EXPECT_EQ(ftp_.Connections(), 0);
}

}  // namespace
