// A remote installation of a real PHP application of several thousand files (WordPress as Debian
// ships it, unpacked by scripts/test.sh into the folder TARNWICK_REAL_APP names) onto vsftpd:
// every file arrives byte for byte and the tidy leaves nothing but the application, file by file
// and unpacked on the server.
#include "RemoteFixture.h"

#include "ftp/FTPSettings.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"
#include "support/EngineTestAccess.h"
#include "support/SshDaemon.h"
#include "ftp/SshSettings.h"

#include <wx/utils.h>

#include <filesystem>
#include <functional>

using namespace remotetest;

namespace {

class RealApplicationTest : public RemoteTest {
protected:
    // The application's folder, or empty (the test then skips).
    std::string Application()
    {
        wxString folder;
        if (!wxGetEnv("TARNWICK_REAL_APP", &folder) || !std::filesystem::is_directory(folder.ToStdString() + "/app"))
            return std::string();
        return folder.ToStdString() + "/app";
    }
    // Installs it onto the account with the server test, the upload and the tidy.
    void Install(const std::string& app, testsupport::FtpDaemon& ftp, UploadMode mode, const std::string& web_url);
    // The same onto the account that use_account sets up, whose install folder is folder on disk.
    void InstallOnto(const std::string& app, const std::function<void()>& use_account, const std::string& folder,
                     UploadMode mode, const std::string& web_url);
    // The same over SFTP onto an OpenSSH server's chrooted account, PHP running as the account.
    void InstallOverSftp(UploadMode mode);
};

void RealApplicationTest::Install(const std::string& app, testsupport::FtpDaemon& ftp, UploadMode mode,
                                  const std::string& web_url)
{
    InstallOnto(
        app, [&] { UseAccount(ftp.User(), ftp.Password(), ftp.Port(), "pub/"); }, ftp.AccountFolder(), mode, web_url);
}

void RealApplicationTest::InstallOnto(const std::string& app, const std::function<void()>& use_account,
                                      const std::string& folder, UploadMode mode, const std::string& web_url)
{
    const std::string top = std::filesystem::directory_iterator(app)->path().filename().string();
    PackAndOpen(app);
    use_account();
    EngineTestAccess::Settings(*installer_).upload_mode = mode;
    EngineTestAccess::Settings(*installer_).http_url = wxString::FromUTF8(web_url);
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TIDY)) << recorder_.TextOf(ReportKind::Error, ERROR_TIDY);

    const auto expected = ReadTree(app + "/" + top);
    ASSERT_GT(expected.size(), 2000u);
    const auto installed = ReadTree(folder + "/pkg");
    EXPECT_EQ(installed.size(), expected.size());
    EXPECT_TRUE(installed == expected) << "the installed tree differs from the application";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "something besides the package folder is left";
}

TEST_F(RealApplicationTest, SeveralThousandFilesArriveByteForByte)
{
    const std::string app = Application();
    if (app.empty()) GTEST_SKIP() << "TARNWICK_REAL_APP does not name an unpacked application (scripts/test.sh prepares it)";
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    SetActiveMode(false);
    Install(app, ftp, UploadMode::Files, "http://");
}

// Unpacked on the server by PHP running as the account's user: the same tree, every file checked.
TEST_F(RealApplicationTest, SeveralThousandFilesUnpackedOnTheServerArriveByteForByte)
{
    const std::string app = Application();
    if (app.empty()) GTEST_SKIP() << "TARNWICK_REAL_APP does not name an unpacked application (scripts/test.sh prepares it)";
    std::filesystem::permissions(InSandbox(""), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    testsupport::PhpServer web;
    web.RunAs("ftp");
    ASSERT_TRUE(web.Start(ftp.AccountFolder())) << web.Error();
    SetActiveMode(false);
    Install(app, ftp, UploadMode::Archive, web.Url());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Upload mode: archive ("), std::string::npos) << log;
    EXPECT_NE(log.find(", 0 to upload again over FTP"), std::string::npos);
}

void RealApplicationTest::InstallOverSftp(UploadMode mode)
{
    const std::string app = Application();
    if (app.empty()) GTEST_SKIP() << "TARNWICK_REAL_APP does not name an unpacked application (scripts/test.sh prepares it)";
    std::filesystem::permissions(InSandbox(""), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    testsupport::SshDaemon ssh;
    ASSERT_TRUE(ssh.Start(InSandbox("ssh"))) << ssh.Error();
    testsupport::WriteFile(InSandbox("known_hosts"), ssh.KnownHostsLine() + "\n");
    SshSettings known;
    known.knownHostsFile = wxString::FromUTF8(InSandbox("known_hosts"));
    const SshSettings previous = SetSshSettings(known);
    testsupport::PhpServer web;
    web.RunAs(std::to_string(ssh.AccountUid()));
    ASSERT_TRUE(web.Start(ssh.AccountFolder())) << web.Error();
    const auto use_account = [&] {
        UseAccount(ssh.User(), ssh.Password(), ssh.Port(), "site/");
        EngineTestAccess::Settings(*installer_).ftp_protocol = FtpProtocol::Sftp;
    };
    InstallOnto(app, use_account, ssh.AccountFolder() + "/site", mode, web.Url("site/"));
    installer_.reset();
    SetSshSettings(previous);
}

TEST_F(RealApplicationTest, SeveralThousandFilesArriveByteForByteOverSftp)
{
    InstallOverSftp(UploadMode::Files);
}

TEST_F(RealApplicationTest, SeveralThousandFilesUnpackedOnTheServerArriveByteForByteOverSftp)
{
    InstallOverSftp(UploadMode::Archive);
}

}  // namespace
