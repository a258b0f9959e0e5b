// tarnwick-install over SFTP against a real OpenSSH server on loopback (tests/support/SshDaemon):
// the host key unknown (refused, its fingerprint printed with how to pin it), pinned (the whole
// installation, the pin kept in the record) and changed (refused with the warning); the login
// with a key file and its passphrase. Passwords and passphrases never reach output, logs or
// record.
#include "RemoteFixture.h"

#include "support/InstallProgram.h"
#include "support/SshDaemon.h"

#include <signal.h>

#include <filesystem>
#include <map>
#include <thread>

using namespace remotetest;

namespace {

class InstallProgramSftpTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        ASSERT_TRUE(ssh_.Start(InSandbox("ssh"))) << ssh_.Error();
        BuildAndOpen({{"index.php", "<?php echo 1;"}, {"lib/a.php", std::string(3000, 'a')}, {"lib/b.php", "b"}});
        installer_.reset();  // the program opens the package itself
    }
    void TearDown() override
    {
        ssh_.Stop();
        RemoteTest::TearDown();
    }
    // The user's known_hosts as the program finds it (its home is below the sandbox).
    void KnownHosts(const std::string& lines)
    {
        std::filesystem::create_directories(InSandbox("home/.ssh"));
        testsupport::WriteFile(InSandbox("home/.ssh/known_hosts"), lines);
    }
    testsupport::InstallRun Install(const std::string& extra_settings, const std::string& environment)
    {
        const std::string settings = "ftp-protocol sftp\nftp-host " + ssh_.Host() + "\nftp-port " +
                                     std::to_string(ssh_.Port()) + "\nftp-user " + ssh_.User() + "\nftp-dir site\n" +
                                     extra_settings;
        return testsupport::RunInstallProgram(Sandbox(), settings, InSandbox("package.run"), "--yes", environment);
    }
    std::string WithPassword() const { return "TARNWICK_FTP_PASSWORD='" + ssh_.Password() + "'"; }
    std::string Installed() const { return ssh_.AccountFolder() + "/site/pkg"; }
    // Every log and record file below the program's home, one after the other.
    std::string Files(const std::string& pattern) const
    {
        std::string text;
        testsupport::RunCommand("find '" + InSandbox("home") + "' -type f -name '" + pattern + "' -exec cat {} +",
                                &text);
        return text;
    }
    void ExpectNotWritten(const testsupport::InstallRun& run, const std::string& secret) const
    {
        for (const std::string& text : {run.out, run.err, Files("*.txt"), Files("*.conf")})
            EXPECT_EQ(text.find(secret), std::string::npos) << "a secret was written out";
    }
    int Logins() const
    {
        const std::string log = ssh_.Log();
        int count = 0;
        for (size_t at = log.find("Accepted "); at != std::string::npos; at = log.find("Accepted ", at + 1)) ++count;
        return count;
    }

    testsupport::SshDaemon ssh_;
};

TEST_F(InstallProgramSftpTest, UnknownHostKeyIsRefusedUntilPinnedAndAChangedOneAgain)
{
    const std::string fingerprint = ssh_.HostKeyFingerprint();
    ASSERT_FALSE(fingerprint.empty());
    const testsupport::InstallRun refused = Install("", WithPassword());
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    const std::string said = refused.out + refused.err;
    EXPECT_NE(said.find("ssh-ed25519"), std::string::npos) << said;
    EXPECT_NE(said.find(fingerprint), std::string::npos) << said;
    EXPECT_NE(said.find("sftp-host-key"), std::string::npos) << said;
    EXPECT_EQ(Logins(), 0) << "the login went to a server that is not trusted";
    ExpectNotWritten(refused, ssh_.Password());

    const testsupport::InstallRun pinned = Install("sftp-host-key " + fingerprint + "\n", WithPassword());
    ASSERT_EQ(pinned.status, 0) << pinned.out << pinned.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    const std::string record = Files("*.conf");
    EXPECT_NE(record.find("ftp_protocol=sftp"), std::string::npos) << record;
    EXPECT_NE(record.find("sftp_host_key=" + fingerprint), std::string::npos) << record;
    EXPECT_NE(ssh_.Log().find("Accepted password for " + ssh_.User()), std::string::npos);
    ExpectNotWritten(pinned, ssh_.Password());

    // known_hosts lists another key for this server: refused with the warning, pin or not.
    const std::string stranger = InSandbox("stranger_key");
    ASSERT_EQ(ssh_.MakeStrangerKey(stranger), "");
    const std::string line = ssh_.KnownHostsLine();
    const std::string other_key = testsupport::ReadFile(stranger + ".pub");
    KnownHosts(line.substr(0, line.find(' ')) + " " + other_key.substr(0, other_key.rfind(' ')) + "\n");
    const int logins = Logins();
    const testsupport::InstallRun changed = Install("sftp-host-key " + fingerprint + "\n", WithPassword());
    EXPECT_EQ(changed.status, 1) << changed.out << changed.err;
    EXPECT_NE(changed.err.find("intercepting"), std::string::npos) << changed.out << changed.err;
    EXPECT_NE(changed.err.find(fingerprint), std::string::npos) << changed.err;
    EXPECT_EQ(Logins(), logins);
    ExpectNotWritten(changed, ssh_.Password());
}

// A key file with a passphrase and no password: the whole installation logs in by key; a wrong
// passphrase is a refused login in the user's words.
TEST_F(InstallProgramSftpTest, KeyFileWithItsPassphraseCarriesTheInstallation)
{
    KnownHosts(ssh_.KnownHostsLine() + "\n");
    const std::string key = InSandbox("client_key");
    const std::string passphrase = "Key-Phrase-7";
    ASSERT_EQ(ssh_.AddClientKey(key, passphrase), "");

    const testsupport::InstallRun wrong = Install("ssh-key-file " + key + "\n", "TARNWICK_SSH_PASSPHRASE='nope-nope'");
    EXPECT_EQ(wrong.status, 1) << wrong.out << wrong.err;
    EXPECT_NE(wrong.err.find("SFTP login refused"), std::string::npos) << wrong.out << wrong.err;

    const testsupport::InstallRun run =
        Install("ssh-key-file " + key + "\n", "TARNWICK_SSH_PASSPHRASE='" + passphrase + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    EXPECT_NE(ssh_.Log().find("Accepted publickey for " + ssh_.User()), std::string::npos) << ssh_.Log();
    EXPECT_EQ(ssh_.Log().find("Accepted password"), std::string::npos) << ssh_.Log();
    const std::string record = Files("*.conf");
    EXPECT_NE(record.find("ssh_key_file=" + key), std::string::npos) << record;
    ExpectNotWritten(run, passphrase);
}

TEST_F(InstallProgramSftpTest, SshSettingsAreChecked)
{
    struct Case {
        std::string settings;
        std::string message;
    };
    const Case cases[] = {
        {"ftp-protocol scp\n", "ftp-protocol must be ftp or sftp, not scp"},
        {"sftp-host-key AB:CD\n", "sftp-host-key must be a SHA-256 host key fingerprint"},
        {"ssh-key-file " + InSandbox("no-such-key") + "\n", "is not a readable file"},
        {"ssh-agent maybe\n", "ssh-agent must be yes or no, not maybe"},
        {"ftp-tls required\n", "ftp-tls needs ftp-protocol ftp, not sftp"},
        {"ftp-protocol ftp\nssh-agent yes\n", "ssh-agent needs ftp-protocol sftp"},
    };
    for (const Case& c : cases) {
        const testsupport::InstallRun run = Install(c.settings, WithPassword());
        EXPECT_EQ(run.status, 1) << c.settings;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.settings << run.err;
    }
    EXPECT_EQ(Logins(), 0);
}

// A run killed in the middle of the upload cannot tidy: its work folder and helper scripts stay
// on the server. The record keeps that work folder, so the next run removes it before it
// installs, and tidies its own: the server then holds the application byte for byte, and nothing
// else.
TEST_F(InstallProgramSftpTest, RunCutOffMidUploadLeavesNothingOnceTheNextRunCompletes)
{
    std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"}};
    for (int i = 0; i < 400; ++i) files["lib/f" + std::to_string(i) + ".php"] = testsupport::RandomBytes(20000, i);
    BuildAndOpen(files);
    installer_.reset();
    KnownHosts(ssh_.KnownHostsLine() + "\n");

    testsupport::InstallRun first;
    std::thread program([&] { first = Install("", WithPassword()); });
    const bool uploading =
        testsupport::WaitFor([&] { return ReadTree(Installed() + "/lib").size() > 10; }, std::chrono::seconds(60));
    // The program is the process whose command line names this test's settings file.
    const pid_t pid = testsupport::InstallProgramPid(InSandbox("settings"));
    if (pid > 0) kill(pid, SIGKILL);
    program.join();
    ASSERT_TRUE(uploading && pid > 0) << first.out << first.err;
    ASSERT_NE(first.status, 0);
    bool work_folder_left = false;
    for (const auto& entry : ReadTree(Installed()))
        work_folder_left |= entry.first.rfind("krw-work-dir-", 0) == 0;
    ASSERT_TRUE(work_folder_left) << "nothing for the next run to remove";

    const testsupport::InstallRun second = Install("", WithPassword());
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(ReadTree(Installed()), ExpectedTree());
    EXPECT_EQ(ReadTree(ssh_.AccountFolder() + "/site").size(), ExpectedTree().size() + 1) << "more than the package";
}

// Failures name their cause in the user's words: a refused login, a folder the account may not
// write to, a disk that fills up during the upload.
TEST_F(InstallProgramSftpTest, FailuresNameTheirCause)
{
    KnownHosts(ssh_.KnownHostsLine() + "\n");
    const testsupport::InstallRun login = Install("", "TARNWICK_FTP_PASSWORD='Wrong-Secret-9'");
    EXPECT_EQ(login.status, 1);
    EXPECT_NE(login.err.find("SFTP login refused"), std::string::npos) << login.out << login.err;

    // The install folder belongs to root: the account cannot make anything in it.
    std::filesystem::create_directories(ssh_.AccountFolder() + "/site");
    const testsupport::InstallRun denied = Install("", WithPassword());
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("Unable to create a folder"), std::string::npos) << denied.out << denied.err;
    EXPECT_NE(denied.err.find("SFTP permission denied"), std::string::npos) << denied.out << denied.err;

    testsupport::SshDaemon small;
    small.LimitFolder("site", 512);
    ASSERT_TRUE(small.Start(InSandbox("ssh-small"))) << small.Error();
    KnownHosts(small.KnownHostsLine() + "\n");
    std::map<std::string, std::string> files;
    for (int i = 0; i < 20; ++i) files["lib/f" + std::to_string(i) + ".bin"] = testsupport::RandomBytes(100000, i);
    BuildAndOpen(files);
    installer_.reset();
    const std::string settings = "ftp-protocol sftp\nftp-host " + small.Host() + "\nftp-port " +
                                 std::to_string(small.Port()) + "\nftp-user " + small.User() + "\nftp-dir site\n";
    const testsupport::InstallRun full = testsupport::RunInstallProgram(
        Sandbox(), settings, InSandbox("package.run"), "--yes", "TARNWICK_FTP_PASSWORD='" + small.Password() + "'");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("disk is full"), std::string::npos) << full.out << full.err << testsupport::InstallProgramLogs(Sandbox());
}

}  // namespace
