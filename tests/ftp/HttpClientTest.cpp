// HTTP fetches and form posts against PHP's built-in server on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "ftp/CurlClient.h"
#include "ftp/CurlForm.h"
#include "support/ChildProcess.h"
#include "support/PhpServer.h"
#include "support/support.h"
#include "FtpTestHelpers.h"

namespace {

class HttpClientTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // A request kept waiting must not hold up the next one.
        setenv("PHP_CLI_SERVER_WORKERS", "8", 1);
        ASSERT_TRUE(web.Start(testsupport::FixturePath("http"), InSandbox("php.log"))) << web.Error();
    }
    void TearDown() override
    {
        client.CloseHandle();
        web.Stop();
        SandboxedTest::TearDown();
    }
    // Requests php has finished serving ("[200]: GET /slow.php ..." lines of its log).
    int Served(const std::string& script) const
    {
        std::istringstream log(testsupport::ReadFile(InSandbox("php.log")));
        int count = 0;
        for (std::string line; std::getline(log, line);)
            if (line.find("]: GET /" + script) != std::string::npos) ++count;
        return count;
    }

    testsupport::PhpServer web;
    CCurlClient client;
};

TEST_F(HttpClientTest, ReturnsBodyAndStatusOfEachAnswer)
{
    const struct {
        std::string url;
        int status;
        const char* body;
    } cases[] = {
        {"status.php?code=200", 200, "status 200"},
        {"status.php?code=404", 404, "status 404"},
        {"status.php?code=500", 500, "status 500"},
        {"auth.php", 401, "denied"},
    };
    for (const auto& c : cases) {
        std::string body;
        EXPECT_EQ(client.GetURL(web.Url(c.url), body, true), 0) << c.url;
        EXPECT_EQ(client.GetResponseCode(), c.status) << c.url;
        EXPECT_EQ(body, c.body) << c.url;
    }
    EXPECT_EQ(client.GetLastFTPResponse(), "");  // no FTP server was ever reached
}

// Whoever shows an error text shows a cause: never "No error".
TEST_F(HttpClientTest, ErrorTextNamesTheCause)
{
    std::string body;
    ASSERT_EQ(client.GetURL(web.Url("status.php?code=200"), body, false), 0);
    EXPECT_EQ(client.GetErrorText(), "");
    ASSERT_EQ(client.GetURL(web.Url("status.php?code=404"), body, false), 0);
    EXPECT_EQ(client.GetErrorText(), "HTTP status 404");
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()) + "/x";
    ASSERT_EQ(client.GetURL(nowhere, body, false), CURLE_COULDNT_CONNECT);
    const wxString text = client.GetErrorText();
    EXPECT_TRUE(text.StartsWith(curl_easy_strerror(CURLE_COULDNT_CONNECT))) << text;
    EXPECT_NE(text.Find("127.0.0.1"), wxNOT_FOUND) << text;
}

TEST_F(HttpClientTest, SendsTheLoginOfTheURLAsBasicAuthentication)
{
    std::string body;
    EXPECT_EQ(client.GetURL(web.UrlWithLogin("web user", "p@ss:w/rd 1", "auth.php"), body, false), 0);
    EXPECT_EQ(client.GetResponseCode(), 200);
    EXPECT_EQ(body, "welcome web user");
    EXPECT_EQ(client.GetURL(web.UrlWithLogin("web user", "wrong", "auth.php"), body, false), 0);
    EXPECT_EQ(client.GetResponseCode(), 401);
}

TEST_F(HttpClientTest, PostsFormFieldsAsTheServerReceivesThem)
{
    const std::string binary("a\0b\xff\r\n", 6);
    const std::string large(100000, 'L');
    CCurlForm form;
    ASSERT_TRUE(form.AddField("name", "Tarnwick", 8));
    ASSERT_TRUE(form.AddField("binary", binary.data(), binary.size()));
    ASSERT_TRUE(form.AddField("empty", "unterminated", 0));
    ASSERT_TRUE(form.AddField("large", large.data(), large.size()));
    std::string answer;
    ASSERT_EQ(client.PostForm(web.Url("form.php"), form, answer), 0);
    EXPECT_EQ(answer,
              "name 8 46fb98088cb3a52b1419c5a47b0f0788\n"
              "binary 6 eca376f736c83e5b7fa010f58f86f8a1\n"
              "empty 0 d41d8cd98f00b204e9800998ecf8427e\n"
              "large 100000 a8f3d402ea0a5c5a995736ba238c7ff5\n");
}

TEST_F(HttpClientTest, ReportsDownloadProgressWithTheCallersDetails)
{
    RecordingListener listener;
    client.SetProgressInfo(2, 7, "loader.so");
    std::string body;
    ASSERT_EQ(client.GetURLWithProgress(web.Url("slow.php?chunks=5&pause=100"), &listener, body, false), 0);
    EXPECT_EQ(body.size(), 5000u);
    ASSERT_FALSE(listener.calls.empty());
    double previous = 0;
    for (const ProgressCall& call : listener.calls) {
        EXPECT_GE(call.downloaded, previous);
        previous = call.downloaded;
        EXPECT_EQ(call.path, "loader.so");
        EXPECT_EQ(call.item, 2);
        EXPECT_EQ(call.count, 7);
    }
    EXPECT_EQ(listener.calls.back().downloaded, 5000);
    EXPECT_EQ(listener.calls.back().downloadTotal, 5000);
}

TEST_F(HttpClientTest, AbortByTheListenerEndsTheRequestWithoutRetry)
{
    RecordingListener listener(/*abortAfter=*/500);
    std::string body = "previous";
    EXPECT_EQ(client.GetURLWithProgress(web.Url("slow.php?chunks=20&pause=100"), &listener, body, false),
              CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(body, "previous");
    // php logs a request when its script ends; give the aborted one time to end, then count.
    ASSERT_TRUE(testsupport::WaitFor([&] { return Served("slow.php") >= 1; }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Served("slow.php"), 1);
}

TEST_F(HttpClientTest, TimeLimitStopsASlowAnswerAndMinusOneSetsNone)
{
    std::string body = "previous";
    EXPECT_EQ(client.GetURLTimeout(web.Url("slow.php?chunks=10&pause=200"), body, 1, false),
              CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(body, "previous");
    EXPECT_EQ(client.GetURLTimeout(web.Url("slow.php?chunks=10&pause=200"), body, -1, false), 0);
    EXPECT_EQ(body.size(), 10000u);
}

TEST_F(HttpClientTest, KeptHandleCarriesNoOptionIntoTheNextOperation)
{
    ASSERT_TRUE(client.OpenHandle());
    std::string body;
    ASSERT_EQ(client.GetURLTimeout(web.Url("status.php"), body, 1, true), 0);
    // The 1 s limit of the last operation must not cut this 2 s answer short.
    EXPECT_EQ(client.GetURLWithProgress(web.Url("slow.php?chunks=10&pause=200"), nullptr, body, true), 0);
    EXPECT_EQ(body.size(), 10000u);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A web server that takes the request and never answers: every kind of request gives up after
// the answer bound, once (no retry), and says which request it was and how long it waited,
// without the query's other fields (a helper's token travels there).
TEST_F(HttpClientTest, ARequestThatGetsNoAnswerEndsAfterTheBoundAndNamesItself)
{
    client.SetHttpLimits(5, 1);
    const std::string url = web.Url("silent.php?t=SECRET-TOKEN&cmd=unpack&for=20");
    const struct {
        const char* kind;
        std::function<int(std::string&)> request;
    } cases[] = {
        {"GET with retry", [&](std::string& body) { return client.GetURL(url, body, true); }},
        {"GET with progress", [&](std::string& body) { return client.GetURLWithProgress(url, nullptr, body, false); }},
        {"form post", [&](std::string& body) {
             CCurlForm form;
             form.AddField("cmd", "unpack", 6);
             return client.PostForm(url, form, body);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string body = "previous";
        const auto start = Clock::now();
        EXPECT_EQ(c.request(body), CURLE_OPERATION_TIMEDOUT);
        EXPECT_LT(SecondsSince(start), 4.0) << "retried, or the bound did not hold";
        EXPECT_TRUE(client.HttpTimedOut());
        EXPECT_EQ(body, "previous");
        const wxString text = client.GetErrorText();
        EXPECT_EQ(text, "No answer from the web server to /silent.php ?cmd=unpack within 1 seconds") << text;
    }
}

// The bound is on silence, not on the whole answer: one that keeps coming, slowly, completes.
TEST_F(HttpClientTest, AnAnswerThatKeepsMovingIsNotCutByTheBound)
{
    // PHP sends what it buffered every 4 KiB: a burst every 1.6 s, 4 s in all.
    client.SetHttpLimits(5, 3);
    std::string body;
    ASSERT_EQ(client.GetURL(web.Url("slow.php?chunks=10&pause=400"), body, false), 0) << client.GetErrorText();
    EXPECT_EQ(body.size(), 10000u);
}

// A cancel from another thread ends a request at once, while it waits for the first byte or
// while the answer streams, however long the bound.
TEST_F(HttpClientTest, CancelAbortsAWaitingRequestAtOnce)
{
    for (const char* script : {"silent.php?for=20", "slow.php?chunks=100&pause=200"}) {
        SCOPED_TRACE(script);
        std::atomic<bool> cancelled{false};
        client.SetHttpLimits(60, 60);
        client.SetCancelCheck([&] { return cancelled.load(); });
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            cancelled = true;
        });
        std::string body;
        const auto start = Clock::now();
        EXPECT_EQ(client.GetURL(web.Url(script), body, true), CURLE_ABORTED_BY_CALLBACK);
        canceller.join();
        EXPECT_LT(SecondsSince(start), 2.0);
        EXPECT_FALSE(client.HttpTimedOut());
    }
}

}  // namespace
