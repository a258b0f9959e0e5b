// Task 4 against the project's setup script and the vendor host script: the rules that skip it,
// server to server with progress, the fallbacks to the client relay, the helper page, and the
// refusal of Loader archives whose entries would leave the package folder.
#include "WebFixture.h"

#include "engine/web/CLoaderCheckTask.h"

#include "support/ChildProcess.h"
#include "support/support.h"
#include "support/EngineTestAccess.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace webtest {
namespace {

// Each test opens a package through WebTest's Open, gives the installer the server capabilities
// that task 6 would have recorded, then starts the Loader check through EngineTestAccess. It
// judges the result by recorder_ reports, the log text and the files on disk.
class LoaderCheck : public WebTest {
protected:
    // A server whose answers allow server to server (set as task 6 would have found them).
    void OpenServer(const PackageOptions& options = PackageOptions(), bool url_open = true)
    {
        Open(options);
        PlaceSetupScript();
        // The capabilities are copied, changed and written back whole, so any field not set here
        // keeps whatever Open left in it.
        server_capabilities caps = installer_->Capabilities();
        caps.can_write = true;
        // With url_open false, the server cannot fetch from a URL itself. The check then goes
        // straight to the client relay, as InfoAnswerMustDescribeTheArchive and
        // RelayRefusesArchiveEntriesOutsideThePackageFolder rely on.
        caps.url_open = url_open;
        caps.uname = "Linux web1 6.1.0 #1 SMP x86_64";
        caps.os_name = "Linux";
        caps.php_version_text = "8.2.1";
        EngineTestAccess::SetCapabilities(*installer_, caps);
    }
    // The same for a local installation into sandbox/local.
    void OpenLocal()
    {
        OpenServer();
        engine_settings& settings = EngineTestAccess::Settings(*installer_);
        // local_dir must end with a slash. The webapp subfolder made below it is where the local
        // tests later look for quorvex/.
        settings.remote = false;
        settings.local_dir = wxString::FromUTF8(InSandbox("local")) + "/";
        fs::create_directories(InSandbox("local/webapp"));
    }
    // As task 6 finds them when the encoded test script answers "major.minor".
    void SetLoaderVersion(int major, int minor)
    {
        // This reads the capabilities already in place, so it must follow OpenServer or OpenLocal,
        // or their settings would be lost.
        server_capabilities caps = installer_->Capabilities();
        caps.loaders_present = true;
        caps.loader_major = major;
        caps.loader_minor = minor;
        EngineTestAccess::SetCapabilities(*installer_, caps);
    }
    // The recorder is cleared first so that the counts cover this run only. Run must succeed even
    // when the check fails; success means exactly one Done report for DONE_LOADER_CHECK.
    bool RunCheck()
    {
        recorder_.Clear();
        EXPECT_TRUE(Run([&] { return EngineTestAccess::StartLoaderCheck(*installer_); }));
        return recorder_.Count(ReportKind::Done, DONE_LOADER_CHECK) == 1;
    }
    std::string LoaderFile(const std::string& name) const { return PackageFolder() + "/quorvex/" + name; }
};

TEST_F(LoaderCheck, RulesThatNeedNoTransfer)
{
    OpenServer();
    // Version 2.4 counts as suitable: no Loader stage is reported, and no quorvex folder is made.
    SetLoaderVersion(2, 4);
    EXPECT_TRUE(RunCheck());
    EXPECT_EQ(0, recorder_.Count(ReportKind::Stage, STAGE_LOADER_CHECK));
    EXPECT_NE(std::string::npos, LogText().find("Suitable Loaders already installed\n"));
    EXPECT_FALSE(fs::exists(PackageFolder() + "/quorvex"));

    // With HTTP off, the check also ends as done without any transfer.
    EngineTestAccess::Settings(*installer_).http_enabled = false;
    EXPECT_TRUE(RunCheck());
    EXPECT_NE(std::string::npos, LogText().find("HTTP not enabled\n"));
}

TEST_F(LoaderCheck, PackageWithoutEncodedFilesEndsAtOnce)
{
    PackageOptions options;
    options.encoded_files = false;
    OpenServer(options);
    EXPECT_TRUE(RunCheck());
    EXPECT_NE(std::string::npos, LogText().find("Auto Loader install disabled\n"));
}

TEST_F(LoaderCheck, Version23IsReplacedServerToServerWithProgress)
{
    OpenServer();
    // Version 2.3 is old enough to be replaced, so the check takes the server-to-server path
    // instead of the client download.
    SetLoaderVersion(2, 3);
    EXPECT_TRUE(RunCheck()) << LogText();
    EXPECT_EQ(1, recorder_.Count(ReportKind::Stage, STAGE_LOADER_SERVER_TRANSFER));
    EXPECT_EQ(0, recorder_.Count(ReportKind::Stage, STAGE_LOADER_DOWNLOAD));
    // First time right: the setup script, which takes nothing but a host name, was told the
    // download host's name and port, and nothing was reported or asked.
    const std::string requests = testsupport::ReadFile(InSandbox("web.log"));
    // The trailing "&" makes the port match whole. For example, a port of 80 must not match a
    // request that carries 8080.
    EXPECT_NE(std::string::npos,
              requests.find("cmd=transfer-loader&domain=127.0.0.1:" + std::to_string(vendor_.Port()) + "&"))
        << requests;
    EXPECT_EQ(0, recorder_.Count(ReportKind::Error, ERROR_LOADER));
    EXPECT_EQ(0, recorder_.Count(ReportKind::Question, ERROR_LOADER));
    EXPECT_NE(std::string::npos, LogText().find("reached over plain http, as its setting names it"));
    // First returns a Report even when none matched. Its kind equals Progress only if a progress
    // report really came, so the assertion guards the read of total.
    const Report progress = recorder_.First(ReportKind::Progress, STAGE_LOADER_CHECK);
    ASSERT_EQ(ReportKind::Progress, progress.kind);
    EXPECT_GT(progress.total, 0);
    EXPECT_TRUE(fs::exists(LoaderFile("quorvex-encoded-file.php")));
    EXPECT_TRUE(fs::exists(LoaderFile("quorvex_loader_lin_8.2.so")));
    // The server-side temporary file went with the successful transfer.
    for (const created_path& entry : EngineTestAccess::CreatedFiles(*installer_).Entries())
        EXPECT_FALSE(entry.path.EndsWith(".tmp"));
    EXPECT_NE(std::string::npos, LogText().find("Loaders functioning correctly\n"));
}

TEST_F(LoaderCheck, CancelledServerToServerTransferLeavesItsFileForTheSetupScriptToDelete)
{
    OpenServer();
    SetLoaderVersion(2, 3);
    // Large enough to pass the setup script's 8 KiB reads before the pause, and hard to compress.
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 65536; ++i) noise += "0123456789abcdef"[random() % 16];
    ForceVendorAnswers(R"J({"dl-pause": 3, "entries": {"quorvex/quorvex_loader_lin_8.2.so": ")J" + noise +
                       "\"}}");
    recorder_.Clear();
    // Unlike RunCheck, this starts the check without waiting, so the test can cancel it while the
    // transfer is paused. The first progress report shows that the transfer is under way.
    ASSERT_TRUE(EngineTestAccess::StartLoaderCheck(*installer_));
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return recorder_.First(ReportKind::Progress, STAGE_LOADER_CHECK).kind == ReportKind::Progress; }, std::chrono::seconds(20)));
    installer_->CancelCurrent();
    ASSERT_TRUE(installer_->WaitUntilIdle(30000));
    // The setup script recorded exactly one file, named after the download host with .tmp added.
    // Its path is relative to the work folder's tmp folder.
    const std::vector<created_path> made = EngineTestAccess::ScriptCreated(*installer_).Entries();
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ("127.0.0.1.tmp", made[0].path);
    const std::string temporary = WorkFolder() + "/tmp/127.0.0.1.tmp";
    EXPECT_TRUE(fs::exists(temporary));

    // The file belongs to the web server's user: the tidy asks the setup script to delete it.
    ASSERT_TRUE(Run([&] { return EngineTestAccess::StartTidy(*installer_); }));
    // The tidy deletes the file through a delete-files request to the setup script. The web log
    // shows that request.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            return testsupport::ReadFile(InSandbox("web.log"))
                       .find("?cmd=delete-files&paths=127.0.0.1.tmp") != std::string::npos;
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(fs::exists(temporary));
}

// The server-side temporary file is recorded before the setup script may make it; when the
// script failed before making it, the tidy finds it missing and has nothing to warn about.
TEST_F(LoaderCheck, FailedTransferThatMadeNoFileLeavesTheTidyQuiet)
{
    OpenServer();
    SetLoaderVersion(2, 3);
    // The setup script fails before making its temporary file, yet the engine has already recorded
    // that file.
    ForceAnswers(R"J({"transfer-loader": "INSTALLER-FAIL no space"})J");
    EXPECT_FALSE(RunCheck());
    ASSERT_FALSE(fs::exists(WorkFolder() + "/tmp/127.0.0.1.tmp"));
    recorder_.Clear();
    ASSERT_TRUE(Run([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(1, recorder_.Count(ReportKind::Done, DONE_TIDY));
    // The tidy must finish without error. It drops the missing file from the created list and only
    // logs it as already gone.
    EXPECT_EQ(0, recorder_.Count(ReportKind::Error, ERROR_TIDY)) << recorder_.First(ReportKind::Error, ERROR_TIDY).text;
    EXPECT_TRUE(EngineTestAccess::CreatedFiles(*installer_).Entries().empty());
    // The path is relative to the FTP root: the package folder webapp, then the work folder, then
    // tmp.
    EXPECT_NE(std::string::npos, LogText().find("Already gone : webapp/krw-work-dir-1/tmp/127.0.0.1.tmp\n"));
}

TEST_F(LoaderCheck, TarErrorThenClientRelayOnTheNextAttempt)
{
    OpenServer();
    // A tar error sets alternative_loader. The next RunCheck then takes the relay, with a download
    // stage and an upload stage, and clears the flag again.
    ForceAnswers(R"J({"transfer-loader": "TAR ERROR: damaged archive"})J");
    EXPECT_FALSE(RunCheck());
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_LOADER).text.StartsWith("An unexpected error occurred during extraction"));
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).alternative_loader);

    EXPECT_TRUE(RunCheck()) << LogText();
    EXPECT_EQ(1, recorder_.Count(ReportKind::Stage, STAGE_LOADER_DOWNLOAD));
    EXPECT_EQ(1, recorder_.Count(ReportKind::Stage, STAGE_LOADER_UPLOAD));
    EXPECT_FALSE(EngineTestAccess::Progress(*installer_).alternative_loader);
    EXPECT_TRUE(fs::exists(LoaderFile("quorvex_loader_lin_8.2.so")));
    EXPECT_TRUE(
        EngineTestAccess::CreatedFiles(*installer_).Contains("webapp/quorvex/quorvex_loader_lin_8.2.so"));
    EXPECT_NE(std::string::npos, LogText().find("Deleting old loaders... response:"));
}

TEST_F(LoaderCheck, OpenUrlReadShowsNothingAndTheRelayFollows)
{
    OpenServer();
    ForceAnswers(R"J({"transfer-loader": "INSTALLER-FAIL OPEN-URL-READ"})J");
    EXPECT_FALSE(RunCheck());
    // An OPEN-URL-READ failure reports the text "SKIP" instead of a message to the user, while
    // still switching to the relay.
    EXPECT_EQ("SKIP", recorder_.First(ReportKind::Error, ERROR_LOADER).text);
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).alternative_loader);
    EXPECT_TRUE(RunCheck()) << LogText();
    EXPECT_TRUE(fs::exists(LoaderFile("quorvex-encoded-file.php")));
}

TEST_F(LoaderCheck, InfoAnswerMustDescribeTheArchive)
{
    OpenServer(PackageOptions(), false);  // URL open off: the relay at once
    // The info answer is a size, a colon and padding. Its lengths are 4+295=299, 4+297=301 and
    // 2+298=300. Only 300 is accepted as a length, so the third case gets past the length check
    // and fails on the announced size of 5 bytes.
    const struct {
        std::string info;
        const char* message_start;
    } cases[] = {
        {"100:" + std::string(295, 'x'), "Error downloading Loaders from:\n"},
        {"100:" + std::string(297, 'x'), "Error downloading Loaders from:\n"},
        // The right length, but a size the archive does not have.
        {"5:" + std::string(298, ' '), "The Loader archive from http://127.0.0.1:"},
    };
    for (const auto& c : cases) {
        ForceVendorAnswers("{\"info\": \"" + c.info + "\"}");
        EXPECT_FALSE(RunCheck());
        const wxString message = recorder_.First(ReportKind::Error, ERROR_LOADER).text;
        EXPECT_TRUE(message.StartsWith(c.message_start)) << message;
        EXPECT_FALSE(fs::exists(LoaderFile("quorvex_loader_lin_8.2.so")));
    }
    // First after the loop holds the last case's error, the one with the wrong size.
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_LOADER).text.Contains("announced 5 bytes"));
}

TEST_F(LoaderCheck, NoHostAnswersAndCancelEnds)
{
    OpenServer();
    ForceVendorAnswers(R"J({"test": "DOWN"})J");
    // The recorder answers every question with Cancel, so the check stops after the first
    // question. Two host tests run before it, and no transfer stage is reached.
    recorder_.error_answer = ANSWER_CANCEL;
    EXPECT_FALSE(RunCheck());
    EXPECT_TRUE(
        recorder_.First(ReportKind::Question, ERROR_LOADER).text.StartsWith("A Quorvex Loader is required to complete installation.\n"));
    EXPECT_EQ(2, recorder_.Count(ReportKind::Stage, STAGE_LOADER_HOST_TEST));
    EXPECT_EQ(0, recorder_.Count(ReportKind::Stage, STAGE_LOADER_TRANSFER));
}

// OK ("try again") to every question: the check gives up after its bounded tries with a report
// of its own, so that the progress page does not wait on the Loader step for ever.
TEST_F(LoaderCheck, TriesThatRunOutEndWithAReport)
{
    OpenServer();
    ForceVendorAnswers(R"J({"test": "DOWN"})J");
    recorder_.error_answer = ANSWER_OK;
    EXPECT_FALSE(RunCheck());
    // The exact message below makes the test pass only if kTries is 10. Changing one means
    // changing the other.
    EXPECT_EQ(CLoaderCheckTask::kTries, recorder_.Count(ReportKind::Question, ERROR_LOADER));
    ASSERT_EQ(1, recorder_.Count(ReportKind::Error, ERROR_LOADER));
    EXPECT_EQ(recorder_.First(ReportKind::Error, ERROR_LOADER).text,
              "The Quorvex Loaders could not be installed after 10 attempts.");
    EXPECT_EQ(0, recorder_.Count(ReportKind::Stage, STAGE_LOADER_TRANSFER));
}

TEST_F(LoaderCheck, LoadersThatDoNotWorkLeaveTheHelperPage)
{
    OpenServer();
    ForceVendorAnswers(R"J({"encoded-answer": "Loader failed to start"})J");
    EXPECT_FALSE(RunCheck());
    const Report message = recorder_.First(ReportKind::Error, ERROR_LOADER);
    EXPECT_TRUE(message.text.StartsWith("Application files have now been uploaded and installed.\n"));
    EXPECT_TRUE(message.text.Contains("needed by Web App in order to run"));
    EXPECT_EQ(1, message.extra);
    EXPECT_TRUE(fs::exists(LoaderFile("quorvex-loader-helper.php")));
    EXPECT_NE(std::string::npos, LogText().find("Output from RTL tester follows:\n"));
}

TEST_F(LoaderCheck, LocalInstallationUnpacksTheLoadersWithoutTest)
{
    // A local installation downloads and unpacks the Loaders itself. It logs no encoded script
    // URL, because no web test runs.
    OpenLocal();
    EXPECT_TRUE(RunCheck()) << LogText();
    EXPECT_EQ(1, recorder_.Count(ReportKind::Stage, STAGE_LOADER_DOWNLOAD));
    EXPECT_TRUE(fs::exists(InSandbox("local/webapp/quorvex/quorvex_loader_lin_8.2.so")));
    EXPECT_EQ(std::string::npos, LogText().find("Encoded PHP script URL"));
}

// A download host named without a scheme is reached over https, and its certificate must come
// from an authority the driver trusts (here the test's own, named by TARNWICK_LOADER_CA_FILE).
TEST_F(LoaderCheck, HttpsDownloadHostIsTrustedOnlyWithItsAuthority)
{
    OpenLocal();
    const std::string certs = InSandbox("certs");
    fs::create_directories(certs);
    const std::string openssl = "cd '" + certs + "' && openssl ";
    // The options are shared by all three certificates. The CA and "Other" are self-signed, and
    // the host certificate is signed by the CA.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 ";
    ASSERT_EQ(0, testsupport::RunCommand(openssl + "req -x509" + ec + "-keyout ca.key -out ca.pem -subj /CN=Test-CA 2>/dev/null"));
    ASSERT_EQ(0, testsupport::RunCommand(openssl + "req -x509" + ec + "-keyout other.key -out other.pem -subj /CN=Other 2>/dev/null"));
    ASSERT_EQ(0, testsupport::RunCommand(openssl + "req" + ec + "-keyout host.key -out host.csr -subj /CN=127.0.0.1 2>/dev/null"));
    testsupport::WriteFile(certs + "/san.ext", "subjectAltName=IP:127.0.0.1\n");
    ASSERT_EQ(0, testsupport::RunCommand(openssl + "x509 -req -in host.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
                                      "-extfile san.ext -out host.pem 2>/dev/null"));
    testsupport::ChildProcess tls;
    const int port = testsupport::FreeLoopbackPort();
    // The proxy serves TLS on the free port and forwards to the vendor host. The driver sees an
    // https host whose files come from vendor_.
    ASSERT_TRUE(tls.Start({"/usr/bin/python3", testsupport::FixturePath("https/tls_proxy.py"), certs + "/host.pem",
                           certs + "/host.key", std::to_string(port), vendor_.Url()},
                          InSandbox("tls.log")));
    ASSERT_TRUE(testsupport::WaitForListener(port, std::chrono::seconds(30), &tls)) << testsupport::ReadFile(InSandbox("tls.log"));
    // The host is given without a scheme, so the driver uses https for it.
    setenv("TARNWICK_LOADER_HOST_PRIMARY", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);

    // Trusting the test CA lets the download succeed, and the log shows the https URL.
    setenv("TARNWICK_LOADER_CA_FILE", (certs + "/ca.pem").c_str(), 1);
    EXPECT_TRUE(RunCheck()) << LogText();
    EXPECT_TRUE(fs::exists(InSandbox("local/webapp/quorvex/quorvex_loader_lin_8.2.so")));
    EXPECT_NE(std::string::npos, LogText().find("URL: https://127.0.0.1:" + std::to_string(port) + "/"));

    fs::remove_all(InSandbox("local/webapp/quorvex"));
    // The Other certificate did not sign the host certificate, so verification fails. The Cancel
    // answer ends the question that follows, and no Loader file is written.
    setenv("TARNWICK_LOADER_CA_FILE", (certs + "/other.pem").c_str(), 1);
    recorder_.error_answer = ANSWER_CANCEL;
    EXPECT_FALSE(RunCheck());
    EXPECT_EQ(ReportKind::Question, recorder_.First(ReportKind::Question, ERROR_LOADER).kind);
    EXPECT_NE(std::string::npos, LogText().find("SSL certificate problem")) << LogText();
    EXPECT_FALSE(fs::exists(InSandbox("local/webapp/quorvex/quorvex_loader_lin_8.2.so")));
}

TEST_F(LoaderCheck, RelayRefusesArchiveEntriesOutsideThePackageFolder)
{
    OpenServer(PackageOptions(), false);
    // The second entry climbs three folders up out of quorvex.
    ForceVendorAnswers(
        R"J({"entries": {"quorvex/ok.so": "x", "quorvex/../../../evil.php": "<?php system('id');"}})J");
    EXPECT_FALSE(RunCheck());
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/../evil.php"));
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/evil.php"));
    // Even the harmless entry is not written: the whole archive is refused, with a single Loader
    // error.
    EXPECT_FALSE(fs::exists(LoaderFile("ok.so")));
    EXPECT_EQ(1, recorder_.Count(ReportKind::Error, ERROR_LOADER));
}

}  // namespace
}  // namespace webtest
