// The client's SFTP operations, logins and host key check against a real OpenSSH server on
// loopback (tests/support/SshDaemon.h).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <cstdlib>

#include "ftp/CurlClient.h"
#include "ftp/ParseListing.h"
#include "platform/UrlEscaping.h"
#include "support/SshDaemon.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh sandbox, a running SSH daemon whose host key is already in the test's own
// known_hosts, and a client that starts with default SSH settings.
class SftpTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // Runs before the daemon starts, so a subclass can shape the server's folders before they
        // are served.
        BeforeStart();
        ASSERT_TRUE(ssh.Start(InSandbox("ssh"))) << ssh.Error();
        // Default settings, pointed at the sandbox's known_hosts, so the host key check reads only
        // this test's file and never the user's.
        UseSsh({});
        // The daemon's own line makes its key Known, so tests other than HostKeyCheck log in
        // without a host key refusal.
        testsupport::WriteFile(KnownHosts(), ssh.KnownHostsLine() + "\n");
    }
    void TearDown() override
    {
        // The kept connection is closed while the server still answers, and only then is the
        // server stopped.
        client.CloseHandle();
        ssh.Stop();
        // SSH settings are set globally, so they go back to the defaults here; otherwise a test's
        // key file, pin or agent flag would carry into the next test.
        SetSshSettings(SshSettings());
        SandboxedTest::TearDown();
    }
    virtual void BeforeStart() {}
    // The settings given, with the test's own known_hosts file.
    void UseSsh(SshSettings settings)
    {
        // The sandbox file always replaces whatever known_hosts file the caller set.
        settings.knownHostsFile = wxString::FromUTF8(KnownHosts());
        SetSshSettings(settings);
    }
    std::string KnownHosts() const { return InSandbox("known_hosts"); }
    // Path on disk of a file in the account's folder, so each result can be checked beside the
    // server.
    std::string Local(const std::string& relative) const { return ssh.AccountFolder() + "/" + relative; }
    wxString Url(const std::string& relative = "", bool withPassword = true) const
    {
        // The relative path is expected already escaped, for example "a%20b". Without the
        // password, key and agent logins can be tried on the same URL.
        return wxString::FromUTF8(ssh.Url(relative, withPassword));
    }
    // Logs in once and lists the account folder.
    int Login()
    {
        std::string names;
        // Returns 0 on success and a libcurl result otherwise; HostKeyCheck compares it to
        // CURLE_PEER_FAILED_VERIFICATION.
        return client.GetNameList(Url(), names, false);
    }
    // Lines of the server's log that hold text.
    int LogLinesWith(const std::string& text) const
    {
        // Counts lines such as the daemon's one line per accepted login, which is how the tests
        // count logins.
        std::istringstream log(ssh.Log());
        int count = 0;
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }
    static unsigned Mode(const std::string& path)
    {
        struct stat info {};
        // The 07777 mask keeps the permission and setuid, setgid and sticky bits and drops the
        // file type, so a file set to 0600 reads as 0600u. A failed stat gives 0.
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    testsupport::SshDaemon ssh;
    CCurlClient client;
};

// Everything an installation does in a folder, over one kept connection, checked on disk.
TEST_F(SftpTest, FolderOperationsOverOneConnection)
{
    // Every call below that passes true reuses this kept handle, so the whole sequence runs on one
    // login, which the last check counts.
    ASSERT_TRUE(client.OpenHandle());
    // MkDir, SetPermission, Rename, Delete and RmDir take the plain name "a b", while ChDir and
    // the URLs take it escaped as "a%20b".
    ASSERT_EQ(client.FTPMkDir(Url(), "a b", true), 0) << client.GetErrorText().ToStdString();
    EXPECT_TRUE(fs::is_directory(Local("a b")));
    ASSERT_EQ(client.FTPChDir(Url(), "a%20b", true), 0) << client.GetErrorText().ToStdString();

    // The name holds a double quote, %22 in the URL and plain on disk. 13 is the byte count of
    // "first version".
    ASSERT_EQ(client.PutData(Url("a%20b/f%22q.txt"), "first version", 13, false, true), 0)
        << client.GetErrorText().ToStdString();
    EXPECT_EQ(testsupport::ReadFile(Local("a b/f\"q.txt")), "first version");
    // After 3 bytes over a 13-byte file, a partial overwrite would leave "newst version"; reading
    // exactly "new" shows that the file was replaced.
    ASSERT_EQ(client.PutData(Url("a%20b/f%22q.txt"), "new", 3, true, true), 0);
    EXPECT_EQ(testsupport::ReadFile(Local("a b/f\"q.txt")), "new") << "an upload replaces the whole file";

    // The mode is passed as octal text, and Mode reads it back from disk as 0600.
    ASSERT_EQ(client.FTPSetPermission(Url("a%20b"), "f\"q.txt", "0600", true), 0) << client.GetErrorText().ToStdString();
    EXPECT_EQ(Mode(Local("a b/f\"q.txt")), 0600u);
    // A hidden file, a folder and a link to it are made on disk directly, so the listing has one
    // entry of each kind.
    testsupport::WriteFile(Local("a b/.htaccess"), "x");
    fs::create_directory(Local("a b/sub"));
    fs::create_directory_symlink("sub", Local("a b/link"));

    std::string names, listing;
    ASSERT_EQ(client.GetNameList(Url("a%20b"), names, true), 0);
    EXPECT_NE(names.find("f\"q.txt"), std::string::npos) << names;
    ASSERT_EQ(client.GetFullListing(Url("a%20b"), listing, 30, true), 0);
    EXPECT_NE(listing.find(".htaccess"), std::string::npos) << "hidden names are listed: " << listing;
    // "-rw-------" is the ls-style form of 0600, so the listing carries the mode set above.
    EXPECT_NE(listing.find("-rw-------"), std::string::npos) << listing;
    // The upload's check for links on the server reads the same listing.
    std::map<std::string, int> kinds;
    for (const ListingEntry& entry : ParseListing(listing)) kinds[entry.rawName] = entry.kind;
    EXPECT_EQ(kinds["sub"], ListingEntry::Folder) << listing;
    EXPECT_EQ(kinds["link"], ListingEntry::Link) << listing;
    // The folder and the link are removed on disk, and the two files are deleted by the client
    // below, so the RmDir of "a b" meets an empty folder.
    fs::remove(Local("a b/link"));
    fs::remove(Local("a b/sub"));

    ASSERT_EQ(client.FTPRename(Url("a%20b"), "f\"q.txt", "renamed.txt", true), 0) << client.GetErrorText().ToStdString();
    EXPECT_FALSE(fs::exists(Local("a b/f\"q.txt")));
    EXPECT_EQ(testsupport::ReadFile(Local("a b/renamed.txt")), "new");

    EXPECT_EQ(client.FTPDelete(Url("a%20b"), "renamed.txt", true), 0);
    EXPECT_EQ(client.FTPDelete(Url("a%20b"), ".htaccess", true), 0);
    EXPECT_EQ(client.FTPRmDir(Url(), "a b", true), 0) << client.GetErrorText().ToStdString();
    EXPECT_FALSE(fs::exists(Local("a b")));
    // Known, because SetUp wrote the daemon's line into known_hosts.
    EXPECT_EQ(client.HostKey().Verdict(), HostKeyVerdict::Known);

    EXPECT_EQ(LogLinesWith("Accepted password for tarnwick-sftp"), 1) << "the kept handle logs in once";
}

// Failures name their cause, and an operation on a handle of its own starts afresh each time.
TEST_F(SftpTest, FailuresNameTheirCause)
{
    // The fixture's process makes this folder, not the SFTP account, so the account can read
    // kept.txt there but cannot write.
    fs::create_directory(Local("locked"));  // root's, not the account's
    testsupport::WriteFile(Local("locked/kept.txt"), "kept");
    struct Case {
        const char* name;
        std::function<int()> run;
        SftpFailure expected;
    };
    // Every operation passes false, so each runs on a handle of its own and its failure cannot
    // come from an earlier case's connection.
    const Case cases[] = {
        {"upload into a folder of another owner", [&] { return client.PutData(Url("locked/x.txt"), "x", 1, true, false); },
         SftpFailure::PermissionDenied},
        {"delete in a folder of another owner", [&] { return client.FTPDelete(Url("locked"), "kept.txt", false); },
         SftpFailure::PermissionDenied},
        {"upload into a missing folder", [&] { return client.PutData(Url("missing/x.txt"), "x", 1, true, false); },
         SftpFailure::NoSuchFile},
        {"change into a missing folder", [&] { return client.FTPChDir(Url(), "missing", false); }, SftpFailure::NoSuchFile},
        {"folder in a missing folder", [&] { return client.FTPMkDir(Url("missing"), "sub", false); },
         SftpFailure::NoSuchFile},
        {"remove a missing folder", [&] { return client.FTPRmDir(Url(), "missing", false); }, SftpFailure::NoSuchFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.run(), 0);
        // Read right after its own call, so the cause reflects that call alone.
        EXPECT_EQ(client.SftpFailureOfLast(), c.expected) << client.GetErrorText().ToStdString();
    }
    // The refused delete left the file as it was.
    EXPECT_EQ(testsupport::ReadFile(Local("locked/kept.txt")), "kept");

    ssh.Stop();
    // With the daemon gone the login fails at connecting, which is classified as ConnectionLost.
    EXPECT_NE(Login(), 0);
    EXPECT_EQ(client.SftpFailureOfLast(), SftpFailure::ConnectionLost) << client.GetErrorText().ToStdString();
}

// Password and key logins; a refused one never shows the password.
TEST_F(SftpTest, Logins)
{
    // AddClientKey returns error text, empty when the key was made and authorized for the account.
    ASSERT_EQ(ssh.AddClientKey(InSandbox("plain_key"), ""), "");
    ASSERT_EQ(ssh.AddClientKey(InSandbox("locked_key"), "open sesame"), "");
    // Made like a client key but never authorized, so the server refuses it.
    ASSERT_EQ(ssh.MakeStrangerKey(InSandbox("stranger_key")), "");
    enum class Password { Right, Wrong, None };
    struct Case {
        const char* name;
        Password password;
        std::string keyFile;  // in the sandbox; "" for none
        std::string passphrase;
        SftpFailure expected;
    };
    const Case cases[] = {
        {"password", Password::Right, "", "", SftpFailure::None},
        {"wrong password", Password::Wrong, "", "", SftpFailure::LoginRefused},
        {"key without passphrase", Password::None, "plain_key", "", SftpFailure::None},
        {"key with its passphrase", Password::None, "locked_key", "open sesame", SftpFailure::None},
        {"key with a wrong passphrase", Password::None, "locked_key", "guess", SftpFailure::LoginRefused},
        {"key the account does not know", Password::None, "stranger_key", "", SftpFailure::LoginRefused},
        {"no password and no key", Password::None, "", "", SftpFailure::LoginRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SshSettings login;
        if (!c.keyFile.empty()) login.keyFile = wxString::FromUTF8(InSandbox(c.keyFile));
        login.passphrase = wxString::FromUTF8(c.passphrase);
        UseSsh(login);
        // The password goes into the URL only for the Right and Wrong cases.
        wxString url = Url("", c.password != Password::None);
        // The escaped real password is swapped for "wrong:pass", whose colon is escaped as %3A, so
        // the URL stays well formed but carries another password.
        if (c.password == Password::Wrong) url.Replace(EscapeURLPart(ssh.Password()), "wrong%3Apass");
        std::string names;
        const int result = client.GetNameList(url, names, false);
        // The result is printed only to help diagnose a failure; the cause is what is checked.
        EXPECT_EQ(client.SftpFailureOfLast(), c.expected) << result << " " << client.GetErrorText().ToStdString();
        // In every case, refused or not, the error text holds neither the password nor the
        // passphrase.
        EXPECT_EQ(client.GetErrorText().Find(wxString::FromUTF8(ssh.Password())), wxNOT_FOUND);
        EXPECT_EQ(client.GetErrorText().Find("sesame"), wxNOT_FOUND);
    }
    // The passphrase never reaches the server either; it only unlocks the key on the client side.
    EXPECT_EQ(ssh.Log().find("sesame"), std::string::npos);
}

// OpenSSH's server reports a full disk as a plain failure (SFTP version 3 has no code for it), and
// libcurl then gives only its generic SSH error: the upload fails, and no wrong cause is named.
class SftpFullDiskTest : public SftpTest {
    // The limit on "small" is set through BeforeStart, before the daemon starts serving the
    // folder.
    void BeforeStart() override { ssh.LimitFolder("small", 64); }
};

TEST_F(SftpFullDiskTest, UploadFailsWithoutAWrongCause)
{
    // 256 * 1024 = 262144 bytes, enough to run past the folder's limit.
    const std::string big(256 * 1024, 'x');
    EXPECT_NE(client.PutData(Url("small/big.bin"), big.data(), big.size(), true, false), 0);
    for (SftpFailure wrong : {SftpFailure::None, SftpFailure::LoginRefused, SftpFailure::PermissionDenied,
                              SftpFailure::NoSuchFile, SftpFailure::ConnectionLost})
        EXPECT_NE(client.SftpFailureOfLast(), wrong) << client.GetErrorText().ToStdString();
    // What was written of it fills the disk until it is deleted; then the server takes files again.
    EXPECT_EQ(client.FTPDelete(Url("small"), "big.bin", false), 0) << client.GetErrorText().ToStdString();
    // A 4-byte file fits again once the partial upload is deleted.
    EXPECT_EQ(client.PutData(Url("small/little.txt"), "fits", 4, true, false), 0) << client.GetErrorText().ToStdString();
}

// The user's SSH agent holds the key (and knows its passphrase); the client gets neither.
TEST_F(SftpTest, LogsInWithTheUsersAgent)
{
    // The key is authorized for the account, but only the agent will hold it unlocked.
    ASSERT_EQ(ssh.AddClientKey(InSandbox("agent_key"), "agent's secret"), "");
    const std::string socket = InSandbox("agent.sock");
    testsupport::ChildProcess agent;
    // -D keeps the agent in the foreground, so ChildProcess owns it until Stop, and -a puts its
    // socket at a known path in the sandbox.
    ASSERT_TRUE(agent.Start({"/usr/bin/ssh-agent", "-D", "-a", socket}, InSandbox("agent.log")));
    // The agent makes its socket some time after it starts, so the test waits up to 5 seconds for
    // the socket before using it.
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(socket); }, std::chrono::milliseconds(5000)));
    // ssh-add reads a passphrase from the program SSH_ASKPASS names when it has no terminal.
    testsupport::WriteFile(InSandbox("askpass"), "#!/bin/sh\necho \"agent's secret\"\n");
    // owner_all makes the script executable, which SSH_ASKPASS needs.
    fs::permissions(InSandbox("askpass"), fs::perms::owner_all);
    // With stdin from /dev/null and SSH_ASKPASS_REQUIRE=force, ssh-add takes the passphrase from
    // the script, and an exit status of 0 means the agent now holds the key.
    ASSERT_EQ(testsupport::RunCommand("SSH_AUTH_SOCK='" + socket + "' SSH_ASKPASS='" + InSandbox("askpass") +
                                      "' SSH_ASKPASS_REQUIRE=force ssh-add '" + InSandbox("agent_key") +
                                      "' </dev/null >/dev/null 2>&1"),
              0);
    // The user's own agent socket, if any, is saved and restored at the end, so the tests that
    // follow see the environment as it was.
    const char* before = std::getenv("SSH_AUTH_SOCK");
    const std::string saved = before ? before : "";
    setenv("SSH_AUTH_SOCK", socket.c_str(), 1);

    std::string names;
    UseSsh({});
    // No password and no key file with default settings: the agent holds the right key, yet the
    // login fails.
    EXPECT_NE(client.GetNameList(Url("", false), names, false), 0) << "the agent is used only when asked for";
    SshSettings agentLogin;
    agentLogin.useAgent = true;
    UseSsh(agentLogin);
    EXPECT_EQ(client.GetNameList(Url("", false), names, false), 0) << client.GetErrorText().ToStdString();
    // Exactly one publickey login, the agent one; the refused attempt above added none.
    EXPECT_EQ(LogLinesWith("Accepted publickey for tarnwick-sftp"), 1);

    if (before) setenv("SSH_AUTH_SOCK", saved.c_str(), 1);
    else unsetenv("SSH_AUTH_SOCK");
    agent.Stop();
}

// The host key: known_hosts, a pin, an unknown key and a changed one.
TEST_F(SftpTest, HostKeyCheck)
{
    ASSERT_EQ(ssh.MakeStrangerKey(InSandbox("other_host_key")), "");
    std::istringstream otherKey(testsupport::ReadFile(InSandbox("other_host_key.pub")));
    std::string type, key;
    otherKey >> type >> key;
    // Same host and port as the daemon's entry but another key, so known_hosts names this server
    // with a key it does not have, which gives Changed.
    const std::string changedLine = "[127.0.0.1]:" + std::to_string(ssh.Port()) + " " + type + " " + key + "\n";
    const std::string fingerprint = ssh.HostKeyFingerprint();
    // rfind with position 0 tests the prefix only.
    ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << fingerprint;

    struct Case {
        const char* name;
        std::string knownHosts;
        std::string pin;
        HostKeyVerdict expected;
    };
    const Case cases[] = {
        {"listed in known_hosts", ssh.KnownHostsLine() + "\n", "", HostKeyVerdict::Known},
        {"unknown", "", "", HostKeyVerdict::Unknown},
        {"unknown, but another key is pinned", "", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", HostKeyVerdict::Unknown},
        {"pinned", "", fingerprint, HostKeyVerdict::Pinned},
        {"pinned without prefix, with padding", "", fingerprint.substr(7) + "=", HostKeyVerdict::Pinned},
        {"changed", changedLine, "", HostKeyVerdict::Changed},
        {"changed, though pinned", changedLine, fingerprint, HostKeyVerdict::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // known_hosts is rewritten for each case; the last case leaves changedLine, which the
        // check after the loop expects.
        testsupport::WriteFile(KnownHosts(), c.knownHosts);
        SshSettings pinned;
        pinned.hostKeyPin = wxString::FromUTF8(c.pin);
        UseSsh(pinned);
        const int result = Login();
        EXPECT_EQ(client.HostKey().Verdict(), c.expected);
        // The daemon's fingerprint and key type are reported in every case, refused ones included.
        EXPECT_EQ(client.HostKey().Fingerprint().ToStdString(), fingerprint);
        EXPECT_EQ(client.HostKey().KeyType(), "ssh-ed25519");
        if (client.HostKey().Refused()) {
            EXPECT_EQ(result, CURLE_PEER_FAILED_VERIFICATION);
            const SftpFailure expected =
                c.expected == HostKeyVerdict::Changed ? SftpFailure::HostKeyChanged : SftpFailure::HostKeyUnknown;
            EXPECT_EQ(client.SftpFailureOfLast(), expected);
            // A refused key's error text shows the fingerprint, so the user can compare it with
            // the server's.
            EXPECT_NE(client.GetErrorText().Find(wxString::FromUTF8(fingerprint)), wxNOT_FOUND);
        } else {
            EXPECT_EQ(result, 0) << client.GetErrorText().ToStdString();
        }
    }
    EXPECT_EQ(testsupport::ReadFile(KnownHosts()), changedLine) << "known_hosts is only read";
    // 3 logins: the known, pinned, and unprefixed pinned cases. The four refused cases stop at the
    // host key, before any password is sent.
    EXPECT_EQ(LogLinesWith("Accepted password"), 3) << "a refused key gets no password";
}

}  // namespace
