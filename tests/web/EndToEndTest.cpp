// A remote installation of a package that needs its web server, task after task as the pages
// start them, against vsftpd and php -S: what stays on the server afterwards is the
// application, the Loader folder and the Loaders.
#include "WebFixture.h"
#include "support/EngineTestAccess.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace webtest {
namespace {

std::set<std::string> FilesBelow(const std::string& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        files.insert(fs::relative(entry.path(), root).generic_string() + (entry.is_directory() ? "/" : ""));
    return files;
}

class EndToEnd : public WebTest {};

TEST_F(EndToEnd, RemoteInstallationLeavesOnlyTheApplicationAndTheLoaders)
{
    PackageOptions options;
    options.work_folder = false;
    Open(options);
    ASSERT_TRUE(Run([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(fs::exists(WorkFolder() + "/ping.php")) << LogText();
    // Nothing serves port 80 here: the page takes the address the user typed.
    EngineTestAccess::Settings(*installer_).http_url = wxString::FromUTF8(web_.Url());

    const struct {
        const char* name;
        std::function<bool()> start;
        int done;
    } steps[] = {
        {"HTTP test", [&] { return installer_->StartHttpTest(&recorder_); }, DONE_HTTP_TEST},
        {"upload", [&] { return EngineTestAccess::StartUpload(*installer_); }, DONE_UPLOAD},
        {"Loader check", [&] { return EngineTestAccess::StartLoaderCheck(*installer_); }, DONE_LOADER_CHECK},
        {"post-install", [&] { return EngineTestAccess::StartPostInstall(*installer_); }, DONE_POST_INSTALL},
        {"tidy", [&] { return EngineTestAccess::StartTidy(*installer_); }, DONE_TIDY}};
    for (const auto& step : steps) {
        recorder_.Clear();
        ASSERT_TRUE(Run(step.start)) << step.name;
        ASSERT_EQ(1, recorder_.Count(ReportKind::Done, step.done)) << step.name << "\n" << LogText();
        // Every step right the first time: no message, no question, no fallback.
        for (const auto& report : recorder_.Reports())
            EXPECT_TRUE(report.kind != ReportKind::Error && report.kind != ReportKind::Question) << step.name << ": " << report.text;
        // What the progress page does with the done reports.
        if (step.done == DONE_UPLOAD) EngineTestAccess::Settings(*installer_).steps.package_uploaded = true;
        if (step.done == DONE_POST_INSTALL) {
            EXPECT_EQ("post-install ran, locale=none", recorder_.First(ReportKind::Done, DONE_POST_INSTALL).text);
        }
    }
    const std::set<std::string> expected = {"webapp/",
                                            "webapp/index.php",
                                            "webapp/install/",
                                            "webapp/install/post.php",
                                            "webapp/config/",
                                            "webapp/config/a.php",
                                            "webapp/config/b.php",
                                            "webapp/config/c.php",
                                            "webapp/quorvex/",
                                            "webapp/quorvex/quorvex-encoded-file.php",
                                            "webapp/quorvex/quorvex-loader-helper.php",
                                            "webapp/quorvex/quorvex_loader_lin_8.2.so"};
    EXPECT_EQ(expected, FilesBelow(ftp_.AccountFolder())) << LogText();
    EXPECT_NE(std::string::npos, LogText().find("Loaders functioning correctly\n"));
}

TEST_F(EndToEnd, PackageWithoutPingScriptFailsTheServerTestNamingIt)
{
    PackageOptions options;
    options.work_folder = false;
    options.ping_script = false;
    Open(options);
    ASSERT_TRUE(Run([&] { return installer_->StartServerTest(&recorder_); }));
    EXPECT_EQ("The package has no ping script, which this step needs.", recorder_.First(ReportKind::TestFailed).text);
}

}  // namespace
}  // namespace webtest
