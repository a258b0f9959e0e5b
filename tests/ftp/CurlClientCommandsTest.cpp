// What reaches a real FTP server (vsftpd on loopback) for each operation of the client.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "ftp/CurlClient.h"
#include "ftp/FTPSettings.h"
#include "ftp/ParseListing.h"
#include "support/FtpDaemon.h"
#include "support/support.h"
#include "FtpTestHelpers.h"

namespace {

using Commands = std::vector<std::string>;

// Each test gets a real FTP server started in its own sandbox and one client. TearDown closes the
// client's kept handle before stopping the server, and clears the global active-mode setting.
class FtpDaemonTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    }
    void TearDown() override
    {
        client.CloseHandle();
        ftp.Stop();
        SetActiveMode(false);
        SandboxedTest::TearDown();
    }
    // Commands after login; the login itself is checked once below.
    Commands AfterLogin() const
    {
        // rfind(prefix, 0) == 0 is a prefix test; USER, PASS, PWD and AUTH lines are dropped, so
        // expected lists start with the first real operation.
        Commands all = ftp.Commands();
        Commands rest;
        for (const std::string& command : all)
            if (command.rfind("USER ", 0) != 0 && command.rfind("PASS ", 0) != 0 && command != "PWD" &&
                command.rfind("AUTH ", 0) != 0)
                rest.push_back(command);
        return rest;
    }
    // Path of a file as the server stores it on disk, for checking the result directly instead of
    // through the client.
    std::string Local(const std::string& relative) const { return ftp.AccountFolder() + "/" + relative; }

    testsupport::FtpDaemon ftp;
    CCurlClient client;
};

TEST_F(FtpDaemonTest, KeptConnectionSendsCwdAndTypeOnlyWhenTheyChange)
{
    // With a kept handle every call below shares one connection, so the server sees one login and
    // only the CWD and TYPE commands that change state.
    ASSERT_TRUE(client.OpenHandle());
    std::string listing;
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "a", true), 0);
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "b", true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("a/x.txt"), "hello", 5, false, true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("a/y.txt"), "world", 5, false, true), 0);
    EXPECT_EQ(client.GetURLTimeout(ftp.Url("a/"), listing, 30, true), 0);
    // The same folder listed again: the expected commands show no new CWD and no new TYPE, only
    // EPSV and LIST.
    EXPECT_EQ(client.GetURLTimeout(ftp.Url("a/"), listing, 30, true), 0);
    EXPECT_EQ(client.FTPDelete(ftp.Url("a/"), "x.txt", true), 0);
    EXPECT_EQ(client.FTPRmDir(ftp.Url(), "b", true), 0);
    EXPECT_EQ(client.FTPChDir(ftp.Url(), "a", true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("a/z.txt"), "again", 5, false, true), 0);
    client.CloseHandle();

    const Commands expected = {
        "CWD pub",    "MKD a/",     "MKD b/",                           // first connection: relative CWD
        "CWD /pub/a", "EPSV",       "TYPE I", "STOR x.txt",             // one absolute CWD, binary once
        "EPSV",       "STOR y.txt",                                     // same folder, same type
        "EPSV",       "TYPE A",     "LIST",   "EPSV", "LIST",           // listing in ASCII, no CWD
        "DELE x.txt",                                                   // folder URL: no listing
        "CWD /pub",   "RMD b/",     "CWD /pub/a",                       // FTPChDir transfers nothing
        "EPSV",       "TYPE I",     "STOR z.txt", "QUIT"};
    EXPECT_EQ(AfterLogin(), expected);
    // All operations, including the final upload after FTPChDir, went over a single connection.
    EXPECT_EQ(ftp.Connections(), 1);
    EXPECT_EQ(testsupport::ReadFile(Local("a/y.txt")), "world");
    EXPECT_FALSE(std::filesystem::exists(Local("a/x.txt")));
    EXPECT_FALSE(std::filesystem::exists(Local("b")));
}

TEST_F(FtpDaemonTest, RenamesInTheFolderOfTheUrl)
{
    ASSERT_EQ(client.FTPMkDir(ftp.Url(), "a", false), 0);
    ASSERT_EQ(client.PutData(ftp.Url("a/old.txt"), "moved", 5, false, false), 0);
    // Commands now returns only what the server receives after this mark, so the setup calls are
    // left out.
    ftp.MarkLog();
    ASSERT_EQ(client.FTPRename(ftp.Url("a/"), "old.txt", "new.txt", false), 0) << client.GetErrorText().ToStdString();
    // Without a kept handle the rename goes over a fresh connection: a CWD relative to the login
    // folder, then RNFR and RNTO with the bare names, then QUIT.
    EXPECT_EQ(AfterLogin(), (Commands{"CWD pub/a", "RNFR old.txt", "RNTO new.txt", "QUIT"}));
    EXPECT_FALSE(std::filesystem::exists(Local("a/old.txt")));
    EXPECT_EQ(testsupport::ReadFile(Local("a/new.txt")), "moved");
}

TEST_F(FtpDaemonTest, LogsInAndAsksForTheLoginFolder)
{
    EXPECT_EQ(client.FTPChDir(ftp.Url(), "", false), 0);
    const Commands commands = ftp.Commands();
    // Guards the indexing below against a shorter log.
    ASSERT_GE(commands.size(), 5u);
    // TLS is tried first (libcurl asks for TLS, then SSL); this server offers neither.
    EXPECT_EQ(commands[0], "AUTH TLS");
    EXPECT_EQ(commands[1], "AUTH SSL");
    EXPECT_EQ(commands[2], "USER anonymous");
    EXPECT_EQ(commands[3], "PASS <password>");  // vsftpd does not log it
    EXPECT_EQ(commands[4], "PWD");
}

TEST_F(FtpDaemonTest, AppendsTheFolderSlashOnlyWhereItIsMissing)
{
    ASSERT_TRUE(client.OpenHandle());
    const struct {
        // A pointer to any of the four operations, which share the (URL, path, flag) signature, so
        // one loop can drive them all.
        int (CCurlClient::*operation)(const wxString&, const wxString&, bool);
        const char* path;
        const char* command;
    } cases[] = {
        {&CCurlClient::FTPMkDir, "c", "MKD c/"},       {&CCurlClient::FTPMkDir, "d/", "MKD d/"},
        {&CCurlClient::FTPRmDir, "c", "RMD c/"},       {&CCurlClient::FTPRmDir, "d/", "RMD d/"},
        {&CCurlClient::FTPDelete, "e.txt", "DELE e.txt"}, {&CCurlClient::FTPChDir, "f/", "CWD /pub/f"},
        {&CCurlClient::FTPChDir, "f", "CWD /pub/f"}};
    // The folder and file must exist for the CWD and DELE cases to succeed.
    std::filesystem::create_directory(Local("f"));
    testsupport::WriteFile(Local("e.txt"), "e");
    // The login folder is now known, so the CWD cases use the absolute /pub form. For example, "c"
    // becomes "MKD c/" and "d/" stays "MKD d/", while FTPChDir turns both "f" and "f/" into "CWD
    // /pub/f".
    ASSERT_EQ(client.FTPChDir(ftp.Url(), "", true), 0);  // log in; the login folder is now known
    for (const auto& c : cases) {
        ftp.MarkLog();
        // Calls the operation through the member pointer on this client.
        EXPECT_EQ((client.*c.operation)(ftp.Url(), c.path, true), 0) << c.command;
        const Commands commands = ftp.Commands();
        EXPECT_TRUE(std::find(commands.begin(), commands.end(), c.command) != commands.end()) << c.command;
        // Return to the account folder so that each case starts alike.
        client.FTPChDir(ftp.Url(), "", true);
    }
}

// Calls that ask for the kept handle before OpenHandle fail with CURLE_FAILED_INIT without
// connecting, and the out string keeps its old value.
TEST_F(FtpDaemonTest, RefusesTheKeptHandleBeforeOpenHandle)
{
    std::string out = "previous";
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "never", true), CURLE_FAILED_INIT);
    EXPECT_EQ(client.GetURLTimeout(ftp.Url(), out, 5, true), CURLE_FAILED_INIT);
    EXPECT_EQ(out, "previous");
    // The failure is also recorded as the last result, like a transfer error would be.
    EXPECT_EQ(client.GetLastResult(), CURLE_FAILED_INIT);
    EXPECT_EQ(ftp.Connections(), 0);
}

TEST_F(FtpDaemonTest, KeepsTheLastServerLineAndNoLineBeforeContact)
{
    // No line is reported before the client has talked to a server.
    EXPECT_EQ(client.GetLastFTPResponse(), "");
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "twice", false), 0);
    // The folder already exists, so the second MKD gets a 550 reply. The client returns it as
    // CURLE_QUOTE_ERROR and keeps the reply line, its code, and an error text that starts with
    // curl's own message for that code.
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "twice", false), CURLE_QUOTE_ERROR);
    EXPECT_EQ(client.GetLastFTPResponse(), "550 Create directory operation failed.");
    EXPECT_EQ(client.GetResponseCode(), 550);
    EXPECT_TRUE(client.GetErrorText().StartsWith(curl_easy_strerror(CURLE_QUOTE_ERROR))) << client.GetErrorText();
}

TEST_F(FtpDaemonTest, LeavesTheOutStringAloneOnFailure)
{
    testsupport::WriteFile(Local("present.txt"), "content");
    const struct {
        const char* name;
        std::function<int(CCurlClient&, const std::string&, std::string&)> fetch;
    } cases[] = {
        {"GetURL", [](CCurlClient& c, const std::string& url, std::string& out) { return c.GetURL(url, out, false); }},
        {"GetURLWithProgress",
         [](CCurlClient& c, const std::string& url, std::string& out) {
             return c.GetURLWithProgress(url, nullptr, out, false);
         }},
        {"GetURLTimeout",
         [](CCurlClient& c, const std::string& url, std::string& out) { return c.GetURLTimeout(url, out, 10, false); }},
    };
    for (const auto& c : cases) {
        // The same string is reused, so the success check also shows that "previous" is replaced,
        // not appended to.
        std::string out = "previous";
        EXPECT_NE(c.fetch(client, ftp.Url("missing.txt"), out), 0) << c.name;
        EXPECT_EQ(out, "previous") << c.name;
        EXPECT_EQ(c.fetch(client, ftp.Url("present.txt"), out), 0) << c.name;
        EXPECT_EQ(out, "content") << c.name;
    }
}

TEST_F(FtpDaemonTest, ParsesTheServersOwnListing)
{
    std::filesystem::create_directories(Local("sub folder"));
    std::filesystem::create_directories(Local("two"));
    testsupport::WriteFile(Local("file.txt"), "x");
    // A relative link to a folder must be reported as a link, not as the folder it points to.
    std::filesystem::create_symlink("two", Local("link"));
    std::string listing;
    ASSERT_EQ(client.GetURL(ftp.Url(), listing, false), 0);

    const std::map<std::string, int> found = ListedEntries(listing);
    const std::map<std::string, int> expected = {
        {"sub folder", ListingEntry::Folder}, {"two", ListingEntry::Folder}, {"link", ListingEntry::Link}};
    // The listing is printed on failure, to show what the parser was given.
    EXPECT_EQ(found, expected) << listing;
}

TEST_F(FtpDaemonTest, UploadsFromASourceWithProgressAtStartAndEnd)
{
    // 300000 bytes, so the upload is large enough to report progress more than once.
    const std::string data(300000, 'q');
    MemorySource source(data);
    RecordingListener listener;
    // Item 4 of 9 and the path are passed back in each progress call, as the checks on the last
    // call show.
    client.SetProgressInfo(4, 9, "dir/big.bin");
    ASSERT_EQ(client.PutFile(ftp.Url("big.bin"), &source, &listener, static_cast<std::int64_t>(data.size()), false), 0);
    EXPECT_EQ(testsupport::ReadFile(Local("big.bin")), data);

    // At least two calls are needed for the first and last to be different reports: the first
    // carries the total with nothing sent, the last carries the full count.
    ASSERT_GE(listener.calls.size(), 2u);
    const ProgressCall& first = listener.calls.front();
    const ProgressCall& last = listener.calls.back();
    EXPECT_EQ(first.uploadTotal, data.size());
    EXPECT_EQ(first.uploaded, 0);
    EXPECT_EQ(last.uploaded, data.size());
    EXPECT_EQ(last.path, "dir/big.bin");
    EXPECT_EQ(last.item, 4);
    EXPECT_EQ(last.count, 9);

    MemorySource unknownSize("no size given");
    // No listener and a size of -1: the upload still works when the total is unknown.
    EXPECT_EQ(client.PutFile(ftp.Url("nosize.txt"), &unknownSize, nullptr, -1, false), 0);
    EXPECT_EQ(testsupport::ReadFile(Local("nosize.txt")), "no size given");
}

TEST_F(FtpDaemonTest, UsesActiveModeWhenItIsSwitchedOn)
{
    SetActiveMode(true);
    std::string listing;
    ASSERT_EQ(client.PutData(ftp.Url("active.txt"), "act", 3, false, false), 0);
    ASSERT_EQ(client.GetURL(ftp.Url(), listing, false), 0);
    const Commands commands = ftp.Commands();
    // In active mode no EPSV is sent; there is one EPRT or PORT for each of the two data
    // transfers, the upload and the listing.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "EPSV"), 0);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.rfind("EPRT ", 0) == 0 || c.rfind("PORT ", 0) == 0; }),
              2);
    EXPECT_EQ(testsupport::ReadFile(Local("active.txt")), "act");
}

TEST_F(FtpDaemonTest, ClientsOnParallelThreadsKeepTheirOwnConnections)
{
    // Five threads each upload six files into their own folder over their own client and
    // connection.
    constexpr int kThreads = 5, kFiles = 6;
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed. Each slot counts the calls that
    // returned nonzero.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CCurlClient own;
            // Without a handle the thread stops at once and marks itself failed.
            if (!own.OpenHandle()) {
                failures[t] = 1;
                return;
            }
            const std::string folder = "t" + std::to_string(t);
            failures[t] += own.FTPMkDir(ftp.Url(), folder, true) != 0;
            for (int f = 0; f < kFiles; ++f) {
                // File f carries 5000*f padding bytes, so the files differ in size from a few
                // bytes to over 25000. A mixed-up connection would show up as wrong contents.
                const std::string data = folder + "-" + std::to_string(f) + std::string(5000 * f, 'z');
                failures[t] += own.PutData(ftp.Url(folder + "/" + std::to_string(f)), data.data(), data.size(),
                                           true, true) != 0;
            }
            own.CloseHandle();
        });
    }
    // All threads are joined before the files are checked on disk.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        for (int f = 0; f < kFiles; ++f) {
            const std::string folder = "t" + std::to_string(t);
            EXPECT_EQ(testsupport::ReadFile(Local(folder + "/" + std::to_string(f))),
                      folder + "-" + std::to_string(f) + std::string(5000 * f, 'z'));
        }
    }
}

}  // namespace
