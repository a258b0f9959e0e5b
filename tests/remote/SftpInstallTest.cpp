// Remote installations over SFTP onto a real OpenSSH server on loopback (tests/support/SshDaemon:
// a chrooted SFTP-only account), through the engine as the wizard drives it: the server test, the
// upload over the pool and the tidy, in files and archive mode (with PHP running as the account,
// as hosts run it); a server that refuses sessions beyond a few; a cancel that rolls back.
#include "RemoteFixture.h"

#include "engine/run/CBatchSequence.h"
#include "ftp/SshSettings.h"
#include "support/EngineTestAccess.h"
#include "support/PhpServer.h"
#include "support/SshDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace remotetest;

namespace fs = std::filesystem;

namespace {

// A TCP relay on loopback in front of a server that lets at most `limit` connections through at
// once; one more is closed as soon as it is accepted, as a host that refuses extra sessions does.
class LimitingRelay {
public:
    LimitingRelay(int target_port, int limit) : target_port_(target_port), limit_(limit) {}
    ~LimitingRelay() { Stop(); }
    bool Start()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
        return true;
    }
    void Stop()
    {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& pipe : pipes_) pipe.join();
        pipes_.clear();
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }
    int Port() const { return port_; }
    int Refused() const { return refused_; }

private:
    void Accept()
    {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (open_ >= limit_) {
                ++refused_;
                close(client);
                continue;
            }
            ++open_;
            pipes_.emplace_back([this, client] {
                Relay(client);
                --open_;
            });
        }
    }
    void Relay(int client)
    {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(target_port_));
        if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[65536];
            bool open = true;
            while (open && !stopping_) {
                if (poll(ends, 2, 100) <= 0) continue;
                for (int i = 0; i < 2 && open; ++i) {
                    if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t got = read(ends[i].fd, buffer, sizeof(buffer));
                    if (got <= 0) open = false;
                    for (ssize_t sent = 0; open && sent < got;) {
                        const ssize_t put = write(ends[1 - i].fd, buffer + sent, static_cast<size_t>(got - sent));
                        if (put <= 0) open = false;
                        else sent += put;
                    }
                }
            }
        }
        if (server >= 0) close(server);
        close(client);
    }

    int target_port_;
    int limit_;
    int listener_ = -1;
    int port_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> open_{0};
    std::atomic<int> refused_{0};
    std::thread acceptor_;
    std::vector<std::thread> pipes_;
};

class SftpInstallTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        ASSERT_TRUE(ssh_.Start(InSandbox("ssh"))) << ssh_.Error();
        testsupport::WriteFile(InSandbox("known_hosts"), ssh_.KnownHostsLine() + "\n");
        SshSettings settings;
        settings.knownHostsFile = wxString::FromUTF8(InSandbox("known_hosts"));
        previous_ssh_ = SetSshSettings(settings);
    }
    void TearDown() override
    {
        installer_.reset();
        ssh_.Stop();
        SetSshSettings(previous_ssh_);
        RemoteTest::TearDown();
    }
    // The account and its folder over SFTP; port: the server's unless a relay stands in front.
    void UseSftp(int port = -1)
    {
        UseAccount(ssh_.User(), ssh_.Password(), port < 0 ? ssh_.Port() : port, "site/");
        EngineTestAccess::Settings(*installer_).ftp_protocol = FtpProtocol::Sftp;
    }
    std::string Site() const { return ssh_.AccountFolder() + "/site"; }
    // The server test, the upload as the progress page drives it, the tidy.
    void InstallAndTidy()
    {
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
        ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
        EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TIDY)) << recorder_.TextOf(ReportKind::Error, ERROR_TIDY);
    }
    // The application with a few folders, an empty one, a name with a blank and a file larger
    // than a transfer block.
    static std::map<std::string, std::string> Application()
    {
        std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"},
                                                    {"data/", ""},
                                                    {"a folder/with blank.txt", "blank"},
                                                    {"big.bin", testsupport::RandomBytes(300000, 7)}};
        for (int i = 0; i < 40; ++i)
            files["lib/m" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".php"] = std::string(500 + i, 'a' + i % 26);
        return files;
    }

    // The application installed and tidied in mode, compared byte for byte.
    void InstallInMode(UploadMode mode);

    testsupport::SshDaemon ssh_;
    SshSettings previous_ssh_;
};

void SftpInstallTest::InstallInMode(UploadMode mode)
{
    // PHP runs as the account, serving the account's folder.
    fs::permissions(InSandbox(""), fs::perms::others_exec, fs::perm_options::add);
    testsupport::PhpServer web;
    web.RunAs(std::to_string(ssh_.AccountUid()));
    ASSERT_TRUE(web.Start(ssh_.AccountFolder())) << web.Error();
    // The permission pass sets these with SFTP's chmod.
    BuildAndOpen(Application(), {{"lib/m0/f0.php", "600"}, {"data/", "700"}});
    UseSftp();
    EngineTestAccess::Settings(*installer_).upload_mode = mode;
    EngineTestAccess::Settings(*installer_).http_url = wxString::FromUTF8(web.Url("site/"));
    InstallAndTidy();
    EXPECT_EQ(ReadTree(Site() + "/pkg"), ExpectedTree());
    for (const auto& entry : ReadTree(Site()))
        if (entry.first != "pkg/" && entry.first.rfind("pkg/", 0) != 0) ADD_FAILURE() << "left on the server: " << entry.first;
    const auto mode_of = [&](const std::string& path) {
        return static_cast<int>(fs::status(Site() + "/pkg/" + path).permissions() & fs::perms::mask);
    };
    EXPECT_EQ(mode_of("lib/m0/f0.php"), 0600);
    EXPECT_EQ(mode_of("data"), 0700);
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("SFTP server test: host key ssh-ed25519 " + ssh_.HostKeyFingerprint() + " (known_hosts)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(ssh_.Password()), std::string::npos) << "the password was logged";
}

TEST_F(SftpInstallTest, InstallsByteForByteInFilesMode)
{
    InstallInMode(UploadMode::Files);
}

// The archive's size check reads the SFTP listing; PHP unpacks what the account then manages.
TEST_F(SftpInstallTest, InstallsByteForByteInArchiveMode)
{
    InstallInMode(UploadMode::Archive);
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Upload mode: archive ("), std::string::npos) << log;
}

// The configuration tool's files over SFTP: read from the installation, saved back with their
// mode.
TEST_F(SftpInstallTest, ConfigurationFilesAreReadAndSavedWithTheirMode)
{
    manifest_extra_ = "\"config_files\": [{\"path\": \"conf/settings.php\", \"mode\": \"640\"}]";
    BuildAndOpen({{"index.php", "<?php echo 1;"}, {"conf/settings.php", "<?php $title = 'Shop';\n"}});
    UseSftp();
    InstallAndTidy();
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartReadConfig(*installer_); }));
    ASSERT_EQ(EngineTestAccess::ConfigFiles(*installer_).Bytes(0), "<?php $title = 'Shop';\n") << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartSaveConfig(*installer_, {"<?php $title = 'My Shop';\n"}); }));
    const std::string saved = Site() + "/pkg/conf/settings.php";
    EXPECT_EQ(testsupport::ReadFile(saved), "<?php $title = 'My Shop';\n") << Log(*installer_);
    EXPECT_EQ(static_cast<int>(fs::status(saved).permissions() & fs::perms::mask), 0640);
}

// The host refuses every session beyond two: the upload halves its connections until the server
// takes them all, and the installation completes.
TEST_F(SftpInstallTest, RefusedExtraSessionsEndWithFewerSessionsAndACompleteInstallation)
{
    LimitingRelay relay(ssh_.Port(), 2);
    ASSERT_TRUE(relay.Start());
    testsupport::WriteFile(InSandbox("known_hosts"),
                           "[127.0.0.1]:" + std::to_string(relay.Port()) + ssh_.KnownHostsLine().substr(ssh_.KnownHostsLine().find(' ')) + "\n");
    std::map<std::string, std::string> files = Application();
    for (int i = 0; i < 60; ++i) files["more/f" + std::to_string(i) + ".txt"] = std::string(3000, 'x');
    BuildAndOpen(files);
    UseSftp(relay.Port());
    InstallAndTidy();
    EXPECT_EQ(ReadTree(Site() + "/pkg"), ExpectedTree());
    EXPECT_GT(relay.Refused(), 0) << "the server never refused a session";
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("dropping to 2 connections"), std::string::npos) << log;
}

// Going back while the upload runs: the rollback removes every file and folder the upload made,
// and the tidy the work folders.
TEST_F(SftpInstallTest, CancelledUploadRollsBackAndLeavesNothing)
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < 300; ++i) files["lib/f" + std::to_string(i) + ".bin"] = testsupport::RandomBytes(40000, i);
    BuildAndOpen(files);
    UseSftp();
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);

    CBatchSequence run(*installer_);
    bool rolled_back = false;
    // On the sequence's own thread, once a part of the files has arrived.
    run.on_report = [&](const CEngineEvent& event) {
        recorder_.Record(event);
        if (!rolled_back && ReadTree(Site() + "/pkg/lib").size() > 20) {
            rolled_back = true;
            run.RollBack();
        }
    };
    SequenceOptions options;
    options.transfer_only = true;
    EXPECT_NE(run.Run(options), OUTCOME_INSTALLED);
    ASSERT_TRUE(rolled_back) << "the upload ended before it could be cut off";
    installer_->SetListener(&recorder_);
    installer_->SetQuestionListener(&recorder_);
    // Leaving, as the wizard does after going back: the tidy takes the work folders.
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    // The package folder stays, empty: the server test made it before the run started, as over FTP.
    for (const auto& entry : ReadTree(Site()))
        if (entry.first != "pkg/") ADD_FAILURE() << "left on the server: " << entry.first;
}

}  // namespace
