// The retry rule, chmod quoting, login folders and error texts against an FTP server that
// misbehaves on purpose (fixtures/ftp/scripted_server.py).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "ftp/CurlClient.h"
#include "ftp/FTPErrorMessage.h"
#include "ftp/FTPSettings.h"
#include "ftp/ParseListing.h"
#include "platform/UrlEscaping.h"
#include "support/ScriptedFtpServer.h"
#include "support/support.h"
#include "FtpTestHelpers.h"

namespace {

class ScriptedServerTest : public testsupport::SandboxedTest {
protected:
    void TearDown() override
    {
        client.CloseHandle();
        ftp.Stop();
        SetChmodPathQuoting(true);
        SetActiveMode(false);
        SandboxedTest::TearDown();
    }
    bool Start(const std::vector<std::string>& behaviours)
    {
        const bool started = ftp.Start(InSandbox("ftp"), behaviours);
        EXPECT_TRUE(started) << ftp.Error();
        return started;
    }
    std::string Local(const std::string& relative) const { return ftp.RootFolder() + "/" + relative; }

    testsupport::ScriptedFtpServer ftp;
    CCurlClient client;
};

TEST_F(ScriptedServerTest, RetriesOnlyWhatAnotherAttemptCanMend)
{
    const std::string payload(200000, 'p');
    const struct {
        const char* name;
        std::vector<std::string> behaviours;
        std::function<int(CCurlClient&, const testsupport::ScriptedFtpServer&)> operation;
        int result;
        const char* verb;  // the command whose attempts are counted
        int attempts;
        int connections;
    } cases[] = {
        {"MKD time-out: three tries, each on a new connection", {"slow=MKD:3"},
         [](CCurlClient& c, const testsupport::ScriptedFtpServer& s) { return c.FTPMkDir(s.Url(), "slow", true); },
         CURLE_OPERATION_TIMEDOUT, "MKD", 3, 3},
        {"MKD in a folder that does not exist: access denied, one try", {},
         [](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             return c.FTPMkDir(s.Url("missing/"), "x", true);
         },
         CURLE_REMOTE_ACCESS_DENIED, "CWD", 1, 1},
        {"refused login: one try", {},
         [](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             return c.FTPMkDir("ftp://tester:wrong@127.0.0.1:" + std::to_string(s.Port()) + "/", "x", true);
         },
         CURLE_LOGIN_DENIED, "PASS", 1, 1},
        {"missing file: one try", {},
         [](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             std::string out;
             return c.GetURL(s.Url("missing.txt"), out, true);
         },
         CURLE_REMOTE_FILE_NOT_FOUND, "SIZE", 1, 1},  // libcurl asks for the size before RETR
        {"STOR refused with 552: retried", {"stor-reply=552"},
         [&](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             return c.PutData(s.Url("f.bin"), payload.data(), payload.size(), true, true);
         },
         CURLE_UPLOAD_FAILED, "STOR", 3, 3},
        {"STOR refused with 553: not retried", {"stor-reply=553"},
         [&](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             return c.PutData(s.Url("f.bin"), payload.data(), payload.size(), true, true);
         },
         CURLE_UPLOAD_FAILED, "STOR", 1, 1},
        {"PutData without the retry flag", {"stor-reply=552"},
         [&](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             return c.PutData(s.Url("f.bin"), payload.data(), payload.size(), false, true);
         },
         CURLE_UPLOAD_FAILED, "STOR", 1, 1},
        {"PutFile whose source was read from is never sent twice", {"drop-stor=1"},
         [&](CCurlClient& c, const testsupport::ScriptedFtpServer& s) {
             MemorySource source(payload);
             const int result = c.PutFile(s.Url("f.bin"), &source, nullptr, payload.size(), true);
             EXPECT_GT(source.BytesRead(), 0);
             return result;
         },
         -1, "STOR", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScriptedFtpServer server;
        ASSERT_TRUE(server.Start(InSandbox(std::string("ftp-") + c.verb + std::to_string(&c - cases)), c.behaviours))
            << server.Error();
        CCurlClient own;
        own.SetResponseTimeout(1);
        ASSERT_TRUE(own.OpenHandle());
        const int result = c.operation(own, server);
        own.CloseHandle();
        if (c.result == -1)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(server.Count(c.verb), c.attempts);
        EXPECT_EQ(server.Connections(), c.connections);
        server.Stop();
    }
}

TEST_F(ScriptedServerTest, PutDataResendsFromTheFirstByteAfterADroppedConnection)
{
    ASSERT_TRUE(Start({"drop-stor=1"}));
    std::string payload;
    for (int i = 0; i < 50000; ++i) payload += static_cast<char>('a' + i % 26);
    ASSERT_EQ(client.PutData(ftp.Url("resent.bin"), payload.data(), payload.size(), true, false), 0);
    EXPECT_EQ(ftp.Count("STOR"), 2);
    EXPECT_EQ(testsupport::ReadFile(Local("resent.bin")), payload);
}

TEST_F(ScriptedServerTest, AbortByTheListenerEndsTheUploadWithoutRetry)
{
    ASSERT_TRUE(Start({}));
    const std::string payload(8 * 1024 * 1024, 'u');
    MemorySource source(payload);
    RecordingListener listener(/*abortAfter=*/1);
    EXPECT_EQ(client.PutFile(ftp.Url("aborted.bin"), &source, &listener, payload.size(), false),
              CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(ftp.Count("STOR"), 1);
    EXPECT_EQ(client.GetLastResult(), CURLE_ABORTED_BY_CALLBACK);
}

TEST_F(ScriptedServerTest, QuotesTheChmodPathAsSet)
{
    const struct {
        const char* server;  // what the server's SITE CHMOD accepts
        bool quoting;
        const char* command;
        int result;
    } cases[] = {
        {"chmod=quoted", true, "SITE chmod 750 \"my file.txt\"", 0},
        {"chmod=quoted", false, "SITE chmod 750 my file.txt", CURLE_QUOTE_ERROR},
        {"chmod=bare", true, "SITE chmod 750 \"my file.txt\"", CURLE_QUOTE_ERROR},
        {"chmod=bare", false, "SITE chmod 750 my file.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + (c.quoting ? " quoted" : " bare"));
        testsupport::ScriptedFtpServer server;
        ASSERT_TRUE(server.Start(InSandbox(std::string("s") + std::to_string(&c - cases)), {c.server}));
        testsupport::WriteFile(server.RootFolder() + "/my file.txt", "x");
        chmod((server.RootFolder() + "/my file.txt").c_str(), 0644);
        SetChmodPathQuoting(c.quoting);
        EXPECT_EQ(client.FTPSetPermission(server.Url(), "my file.txt", "750", false), c.result);
        const auto commands = server.Commands();
        EXPECT_TRUE(std::find(commands.begin(), commands.end(), c.command) != commands.end());
        struct stat info {};
        stat((server.RootFolder() + "/my file.txt").c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, c.result == 0 ? 0750u : 0644u);
        if (c.result != 0) {
            EXPECT_TRUE(client.GetLastFTPResponse().StartsWith("550 "));
        }
        server.Stop();
    }
}

TEST_F(ScriptedServerTest, RefusesCommandsThatWouldSmuggleAnotherCommand)
{
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(client.FTPDelete(ftp.Url(), "a.txt\r\nRMD important", false), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(client.FTPMkDir(ftp.Url(), "new\nDELE x", false), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(ftp.Connections(), 0);
}

TEST_F(ScriptedServerTest, KeptConnectionChangesFolderOnceBelowALoginFolder)
{
    ASSERT_TRUE(Start({"login-dir=home"}));
    std::filesystem::create_directories(Local("home/a"));
    std::filesystem::create_directories(Local("home/b"));
    ASSERT_TRUE(client.OpenHandle());
    EXPECT_EQ(client.PutData(ftp.Url("a/1.txt"), "1", 1, false, true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("a/2.txt"), "2", 1, false, true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("b/3.txt"), "3", 1, false, true), 0);
    EXPECT_EQ(client.FTPMkDir(ftp.Url("b/"), "c", true), 0);
    EXPECT_EQ(client.PutData(ftp.Url("a/4.txt"), "4", 1, false, true), 0);
    client.CloseHandle();

    std::vector<std::string> cwds;
    for (const std::string& command : ftp.Commands())
        if (command.rfind("CWD ", 0) == 0) cwds.push_back(command);
    EXPECT_EQ(cwds, (std::vector<std::string>{"CWD a", "CWD /home/b", "CWD /home/a"}));
    for (const char* name : {"a/1.txt", "a/2.txt", "b/3.txt", "a/4.txt"})
        EXPECT_TRUE(std::filesystem::exists(Local(std::string("home/") + name))) << name;
    EXPECT_TRUE(std::filesystem::is_directory(Local("home/b/c")));
}

TEST_F(ScriptedServerTest, ReportsTheServersLineWhenItRefusesAnExtraConnection)
{
    ASSERT_TRUE(Start({"max-cons=1"}));
    CCurlClient holder;
    ASSERT_TRUE(holder.OpenHandle());
    ASSERT_EQ(holder.FTPChDir(ftp.Url(), "", true), 0);  // keeps the only connection allowed
    const int result = client.FTPMkDir(ftp.Url(), "extra", false);
    EXPECT_NE(result, 0);
    const wxString line = client.GetLastFTPResponse();
    EXPECT_TRUE(line.StartsWith("421 ")) << line;
    // One line, ready for a log line or a message: no CR LF of its own.
    EXPECT_FALSE(line.EndsWith("\n") || line.EndsWith("\r")) << line;
    // Called what it is, not a time-out (libcurl gives its time-out code for a 421).
    EXPECT_EQ(client.GetErrorText(), "The FTP server refused the connection (" + line + ")");
    EXPECT_EQ(FTPErrorMessage(result, client.GetResponseCode(), line),
              "The FTP server refused the connection (" + line + ").");
    holder.CloseHandle();
}

TEST_F(ScriptedServerTest, NeverShowsThePasswordEvenWhenTheServerEchoesIt)
{
    ASSERT_TRUE(Start({"echo-login"}));
    const std::string wrongPassword = "wr0ng:p@ss";
    const std::string url = "ftp://tester:" + EscapeURLPart(wrongPassword).ToStdString() + "@127.0.0.1:" +
                            std::to_string(ftp.Port()) + "/";
    EXPECT_EQ(client.FTPChDir(url, "", false), CURLE_LOGIN_DENIED);
    const wxString texts = client.GetLastFTPResponse() + client.GetErrorText();
    EXPECT_TRUE(client.GetLastFTPResponse().StartsWith("530 ")) << client.GetLastFTPResponse();
    EXPECT_EQ(texts.Find(wxString::FromUTF8(wrongPassword.c_str())), wxNOT_FOUND) << texts;
}

TEST_F(ScriptedServerTest, ParsesTheServersOwnListing)
{
    ASSERT_TRUE(Start({}));
    std::filesystem::create_directories(Local("folder one"));
    testsupport::WriteFile(Local("plain.txt"), "x");
    std::filesystem::create_symlink("folder one", Local("shortcut"));
    std::string listing;
    ASSERT_EQ(client.GetURL(ftp.Url(), listing, false), 0);
    const std::map<std::string, int> found = ListedEntries(listing);
    EXPECT_EQ(found, (std::map<std::string, int>{{"folder one", ListingEntry::Folder},
                                                 {"shortcut", ListingEntry::Link}}))
        << listing;
}

}  // namespace
