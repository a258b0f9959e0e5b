/*
 * Tests CConnectionFallback, which repeats a probe up to four times. It switches between passive
 * and active mode, raises the connect timeout for the last two tries, and writes a caller-specific
 * line to a log at each step. The first test replaces the network with a lambda that records the
 * mode and timeout of each try and fails a chosen number of times. The other two run against a
 * scripted FTP server that refuses one of the modes. The mode is a global setting read through
 * IsActiveMode, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include "ftp/ConnectionFallback.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPSettings.h"
#include "support/ScriptedFtpServer.h"
#include "support/support.h"
#include "FtpTestHelpers.h"

namespace {

// One probe call as the fallback made it; == and << let EXPECT_EQ compare whole vectors of these
// and print them on failure.
struct Attempt {
    bool active;
    long connectTimeout;
    bool operator==(const Attempt& other) const
    {
        return active == other.active && connectTimeout == other.connectTimeout;
    }
};

// Prints an attempt as, for example, "passive/20".
std::ostream& operator<<(std::ostream& out, const Attempt& a)
{
    return out << (a.active ? "active/" : "passive/") << a.connectTimeout;
}

class ConnectionFallbackTest : public testsupport::SandboxedTest {
protected:
    // The fallback leaves the mode of its last try set, so it is switched back to passive here,
    // before the next test starts.
    void TearDown() override
    {
        SetActiveMode(false);
        SandboxedTest::TearDown();
    }
};

// The attempts, modes, time-outs and log lines of each caller, with probes that fail a given
// number of times; the network side is covered against a real server below.
TEST_F(ConnectionFallbackTest, TriesFourWaysWithTheCallersLines)
{
    const struct {
        const char* caller;
        CConnectionFallback fallback;
        // Mode set before Run. The browser and connection test still make their first try passive,
        // while the test listing keeps this mode first.
        bool activeBefore;
        // The probe fails while the attempt count is at most this value. For example, 2 means
        // tries one and two fail and the third succeeds.
        int failures;  // before the probe succeeds; 4 = never
        std::vector<Attempt> attempts;
        std::vector<const char*> lines;
        // Mode left after Run, which is the mode of the last try made. For example, "connection
        // test, second try works" ends active after passive/5 then active/5.
        bool activeAfter;
    } cases[] = {
        {"browser, all fail", CConnectionFallback::ForBrowser(), true, 4,
         {{false, 20}, {true, 20}, {false, 15}, {true, 15}},
         {"FTP Browser: Unable to connect. Firewall problem? Switching mode\n",
          "FTP Browser: Unable to connect. Increasing timeout, switching mode\n",
          "FTP Browser: Switching mode again, last try.\n",
          "FTP Browser: Unable to connect in either active or passive mode.\n"},
         true},
        {"browser, first try works", CConnectionFallback::ForBrowser(), true, 0, {{false, 20}}, {}, false},
        {"test listing keeps the mode first", CConnectionFallback::ForTestListing(), true, 2,
         {{true, 20}, {true, 20}, {false, 15}},
         {"FTP test listing: Unable to connect. Firewall problem? Switching mode\n",
          "FTP test listing: Unable to connect. Increasing timeout, switching mode\n"},
         false},
        {"test listing, all fail", CConnectionFallback::ForTestListing(), false, 4,
         {{false, 20}, {true, 20}, {false, 15}, {true, 15}},
         {"FTP test listing: Unable to connect. Firewall problem? Switching mode\n",
          "FTP test listing: Unable to connect. Increasing timeout, switching mode\n",
          "FTP test listing: Switching mode again, last try.\n",
          "FTP Browser: Unable to connect in either active or passive mode.\n"},
         true},
        {"connection test starts at 5 s", CConnectionFallback::ForConnectionTest(), true, 4,
         {{false, 5}, {true, 5}, {false, 15}, {true, 15}},
         {"Unable to connect. Firewall problem? Switching mode\n",
          "Unable to connect. Increasing timeout, switching mode\n", "Switching mode again, last try.\n",
          "Unable to connect in either active or passive mode.\n"},
         true},
        {"connection test, second try works", CConnectionFallback::ForConnectionTest(), false, 1,
         {{false, 5}, {true, 5}},
         {"Unable to connect. Firewall problem? Switching mode\n"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        SetActiveMode(c.activeBefore);
        CCurlClient client;
        CollectingLog log;
        std::vector<Attempt> attempts;
        // Run hands the client to the probe for each try and returns the code of the last one.
        const int result = c.fallback.Run(
            client,
            [&](CCurlClient& probed) {
                attempts.push_back({IsActiveMode(), probed.GetConnectTimeout()});
                return static_cast<int>(attempts.size()) > c.failures ? 0 : CURLE_COULDNT_CONNECT;
            },
            log);
        // With 4 failures all four tries fail, so the probe's own CURLE_COULDNT_CONNECT comes
        // back.
        EXPECT_EQ(result, c.failures >= 4 ? CURLE_COULDNT_CONNECT : 0);
        EXPECT_EQ(attempts, c.attempts);
        std::vector<wxString> expectedLines(c.lines.begin(), c.lines.end());
        EXPECT_EQ(log.Lines(), expectedLines);
        EXPECT_EQ(IsActiveMode(), c.activeAfter);
    }
}

TEST_F(ConnectionFallbackTest, SettlesOnActiveModeWhenPassiveIsRefused)
{
    testsupport::ScriptedFtpServer ftp;
    // "no-pasv" makes the server refuse passive mode, so the browser's first, passive try fails
    // and the second, active one succeeds.
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), {"no-pasv"})) << ftp.Error();
    CCurlClient client;
    ASSERT_TRUE(client.OpenHandle());
    CollectingLog log;
    std::string listing;
    const int result = CConnectionFallback::ForBrowser().Run(
        client, [&](CCurlClient& c) { return c.GetURLTimeout(ftp.Url(), listing, 30, true); }, log);
    client.CloseHandle();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsActiveMode());
    EXPECT_EQ(log.Lines(), std::vector<wxString>{"FTP Browser: Unable to connect. Firewall problem? Switching mode\n"});
    // LIST was sent once, so the refused passive try never reached the listing.
    EXPECT_EQ(ftp.Count("LIST"), 1);
}

TEST_F(ConnectionFallbackTest, SettlesOnPassiveModeWhenActiveIsRefused)
{
    testsupport::ScriptedFtpServer ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), {"no-port"})) << ftp.Error();
    SetActiveMode(true);  // a saved installation said active; the server now refuses it
    CCurlClient client;
    CollectingLog log;
    // The connection test tries passive first whatever the saved mode, so against a server
    // refusing active mode the first try already works: no log lines, and passive mode is left
    // set.
    const int result = CConnectionFallback::ForConnectionTest().Run(
        client, [&](CCurlClient& c) { return c.PutData(ftp.Url("ping.php"), "<?php", 5, false, false); }, log);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsActiveMode());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(testsupport::ReadFile(ftp.RootFolder() + "/ping.php"), "<?php");
}

}  // namespace
