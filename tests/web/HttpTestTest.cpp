// Task 6 (ping and server capabilities) and the web address search, against the project's
// helper scripts served by `php -S` from the FTP account's folder.
#include "WebFixture.h"

#include "engine/base/CInstallerThread.h"
#include "engine/web/CWebAddressSearch.h"
#include "ftp/DefaultPermissions.h"
#include "support/ChildProcess.h"
#include "support/EngineTestAccess.h"

#include <filesystem>
#include <wx/utils.h>

#include <atomic>
#include <random>

namespace fs = std::filesystem;
using testsupport::ReadFile;

namespace webtest {
namespace {

struct SearchResult {
    bool found = false;
    wxString address;
};

// Runs only the web address search on a worker of its own, as task 2 ends with it. The test
// joins and deletes it: it never joins the engine's list of workers, so it must not report its
// end to the engine either.
class SearchWorker : public CInstallerThread {
public:
    SearchWorker(CTaskOwner& owner, const install_settings& settings, CTestListener* listener, SearchResult* out)
        : CInstallerThread(owner, TASK_NONE, 4242, settings, install_steps()), settings_(settings), listener_(listener), out_(out)
    {
    }

protected:
    ExitCode Entry() override
    {
        wxString address;
        out_->found = CWebAddressSearch(*this, listener_).Run(settings_, &address);
        out_->address = address;
        return nullptr;
    }
    void OnExit() override { AcknowledgeExit(); }

private:
    install_settings settings_;
    CTestListener* listener_;
    SearchResult* out_;
};

class HttpTest : public WebTest {
protected:
    bool Search(const install_settings& settings, wxString* found)
    {
        SearchResult result;
        SearchWorker worker(EngineTestAccess::TaskOwner(*installer_), settings, &recorder_, &result);
        EXPECT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        EXPECT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        // Joined: nothing of the worker runs once the test goes on, and the engine may go.
        worker.Wait();
        *found = result.address;
        return result.found;
    }
    server_capabilities RunHttpTest()
    {
        recorder_.Clear();
        EXPECT_TRUE(Run([&] { return installer_->StartHttpTest(&recorder_); }));
        return installer_->Capabilities();
    }
};

TEST_F(HttpTest, PingFailuresChooseTheirMessage)
{
    Open();
    const struct {
        int status;
        const char* start;
    } cases[] = {{500, "A server error (code 500) was encountered"},
                 {403, "The folder 'webapp' has been created, but access was denied"},
                 {404, "A folder 'webapp' has been created, but cannot be located"},
                 {401, "ACCESS"}};
    for (const auto& c : cases) {
        ForceAnswers("{\"ping-status\": " + std::to_string(c.status) + "}");
        RunHttpTest();
        EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_HTTP_TEST).text.StartsWith(c.start)) << c.status << ": " << recorder_.First(ReportKind::Error, ERROR_HTTP_TEST).text;
        EXPECT_EQ(0, recorder_.Count(ReportKind::Done, DONE_HTTP_TEST));
        // A login needed is told by its code, not by the text.
        EXPECT_EQ(c.status == 401 ? kExtraWebLoginNeeded : kNoExtra, recorder_.First(ReportKind::Error, ERROR_HTTP_TEST).extra);
    }
    // The package folder's own address typed for the install location's: the message names the
    // address to type instead, not the one typed.
    const wxString holder = EngineTestAccess::Settings(*installer_).http_url;
    EngineTestAccess::Settings(*installer_).http_url = holder + "webapp/";
    ForceAnswers("{\"ping-status\": 404}");
    RunHttpTest();
    EXPECT_EQ(recorder_.First(ReportKind::Error, ERROR_HTTP_TEST).text,
              "The URL '" + holder + "webapp/' is the address of the package folder 'webapp' itself.\n\nPlease enter "
              "the URL of the folder that holds it, here '" + holder + "',\nthen click Next to retry.");
    EngineTestAccess::Settings(*installer_).http_url = "http://127.0.0.1:1/";
    RunHttpTest();
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_HTTP_TEST).text.StartsWith("Unable to connect to the host '127.0.0.1:1'\n"));
}

TEST_F(HttpTest, CapabilitiesFromTheScriptsAnswers)
{
    Open();
    server_capabilities caps = RunHttpTest();
    EXPECT_EQ(1, recorder_.Count(ReportKind::Done, DONE_HTTP_TEST));
    EXPECT_EQ(1, recorder_.Count(ReportKind::TestResult, 1));
    int stages = 0;
    for (const Report& report : recorder_.Reports()) stages += report.kind == ReportKind::Stage ? 1 : 0;
    EXPECT_EQ(23, stages);
    EXPECT_TRUE(fs::exists(WorkFolder() + "/setup.php"));
    EXPECT_TRUE(fs::exists(WorkFolder() + "/encoded-test.php"));
    EXPECT_EQ("Unknown", caps.server_software);  // php -S calls itself a development server
    EXPECT_EQ("Linux", caps.os_name);
    EXPECT_FALSE(caps.loaders_present);
    EXPECT_TRUE(caps.php_version_text.StartsWith("8."));
    EXPECT_EQ(8, caps.php_major);
    EXPECT_TRUE(caps.can_write);
    EXPECT_TRUE(caps.url_open);
    EXPECT_TRUE(caps.gzip);
    EXPECT_EQ(3u, caps.file_permission.length());
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("Version of PHP installed on server : 8."));
    // Neither the FTP password nor its escaped form reaches the log.
    EXPECT_EQ(std::string::npos, log.find("tarnwick@test"));
    EXPECT_EQ(std::string::npos, log.find("tarnwick%40test"));

    ForceAnswers(R"J({"server-software": "Apache/2.4.57 (Debian)", "testmode": "33188:16877",
                     "e": "Windows NT WEB1 10.0 build 19045 (Windows 10) AMD64", "e-m": "AMD64",
                     "version": "2.3", "thread-safe": "Yes", "cgi": "y"})J");
    caps = RunHttpTest();
    EXPECT_EQ("Apache", caps.server_software);
    EXPECT_EQ("Windows", caps.os_name);
    EXPECT_EQ("AMD64", caps.machine);
    EXPECT_TRUE(caps.loaders_present);
    EXPECT_EQ(2, caps.loader_major);
    EXPECT_EQ(3, caps.loader_minor);
    EXPECT_TRUE(caps.thread_safe);
    EXPECT_FALSE(caps.cgi);
    EXPECT_EQ("644", caps.file_permission);
    EXPECT_EQ("755", caps.folder_permission);
    EXPECT_EQ("644", DefaultFilePermission());

    ForceAnswers(R"J({"server-software": "Microsoft-IIS/10.0", "testmode": "0:448"})J");
    caps = RunHttpTest();
    EXPECT_EQ("IIS", caps.server_software);
    EXPECT_EQ("", caps.file_permission);
    EXPECT_EQ("755", caps.folder_permission);  // keeps its value
}

TEST_F(HttpTest, MissingSetupScriptStopsBeforeTestmode)
{
    Open();
    ForceAnswers(R"J({"e": "<html><h1>404 Not Found</h1></html>", "version": "2.5"})J");
    const server_capabilities caps = RunHttpTest();
    EXPECT_EQ(1, recorder_.Count(ReportKind::Done, DONE_HTTP_TEST));  // the step's early end is only logged
    EXPECT_EQ(0, recorder_.Count(ReportKind::Stage, 48));
    EXPECT_TRUE(caps.loaders_present);
    EXPECT_EQ(5, caps.loader_minor);
    EXPECT_EQ("644", caps.file_permission);
    EXPECT_TRUE(caps.php_version_text.empty());
    EXPECT_NE(std::string::npos, LogText().find("PHP setup script not found on the remote server.\n"));
}

// php -S on port 80 of a loopback address of its own, as the search only knows host names.
TEST_F(HttpTest, WebAddressSearchFindsTheShortenedPath)
{
    Open();
    std::mt19937 random(std::random_device{}());
    const std::string address = "127.0.0." + std::to_string(20 + random() % 200);
    const std::string site = InSandbox("site");
    fs::create_directories(site + "/B/webapp/krw-work-dir-1");
    fs::copy_file(testsupport::FixturePath("php/ping.php"), site + "/B/webapp/krw-work-dir-1/ping.php");
    testsupport::ChildProcess server;
    ASSERT_TRUE(server.Start({"/usr/bin/php", "-S", address + ":80", "-t", site}, InSandbox("site.log")));
    ASSERT_TRUE(testsupport::WaitFor([&] { return ReadFile(InSandbox("site.log")).find("started") != std::string::npos; },
                                     std::chrono::seconds(10)));

    install_settings settings = installer_->TakeSettings();
    settings.ftp_host = wxString::FromUTF8("ftp." + address);
    settings.ftp_dir = "/A/B/";
    const wxString before = EngineTestAccess::Settings(*installer_).http_url;
    wxString found;
    EXPECT_TRUE(Search(settings, &found));
    EXPECT_EQ(wxString::FromUTF8("http://" + address + "/B/"), found);
    // The worker reports the address and leaves the live settings alone.
    EXPECT_EQ(found, recorder_.TextOf(ReportKind::WebAddress));
    EXPECT_EQ(before, EngineTestAccess::Settings(*installer_).http_url);
    EXPECT_EQ(1, recorder_.Count(ReportKind::TestStage, TEST_STAGE_WEB_ADDRESS_SEARCH));
    const std::string log = ReadFile(InSandbox("site.log"));
    EXPECT_NE(std::string::npos, log.find("/A/B/webapp/krw-work-dir-1/ping.php"));
    EXPECT_NE(std::string::npos, log.find(" //B/webapp/krw-work-dir-1/ping.php"));

    // Nowhere to be found: two probes, then the search gives up.
    settings.ftp_dir = "/A/C/";
    EXPECT_FALSE(Search(settings, &found));
    EXPECT_EQ(1, recorder_.Count(ReportKind::TestResult, 0));
}

}  // namespace
}  // namespace webtest
