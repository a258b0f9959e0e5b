// Tasks 8, 9 and 10: the configuration files read and saved over FTP and on disk, refused FTP
// logins, a failing file among three, and the post-install script requested over HTTP.
#include "WebFixture.h"

#include "engine/web/CFinalStep.h"
#include "engine/web/CPostInstallTask.h"
#include "state/RecordKey.h"
#include "state/install_records.h"
#include "support/EngineTestAccess.h"

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace webtest {
namespace {

// Runs single engine tasks against the fixture's FTP account or a local folder, and judges each
// one by the reports the recorder collects.
class ConfigFiles : public WebTest {
protected:
    // Written as the FTP account's own files, which its login may replace.
    void WriteConfigs(const std::string& package_folder)
    {
        fs::create_directories(package_folder + "/config");
        // The folder is opened to everyone so the FTP login, which may be another user, can create
        // and replace files in it.
        fs::permissions(package_folder + "/config", fs::perms::all);
        for (const char* name : {"a", "b", "c"}) {
            const std::string path = package_folder + "/config/" + name + ".php";
            WriteFile(path, std::string("<?php $") + name + " = 1;\n");
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        }
    }
    bool RunTask(const std::function<bool()>& start)
    {
        // Clearing first makes every count and First lookup refer to this task alone.
        recorder_.Clear();
        return Run(start);
    }
    bool Read()
    {
        // Success needs both a finished run and exactly one done report for reading.
        return RunTask([&] { return EngineTestAccess::StartReadConfig(*installer_); }) &&
               recorder_.Count(ReportKind::Done, DONE_READ_CONFIG) == 1;
    }
    bool Save(const std::vector<wxString>& values)
    {
        return RunTask([&] { return EngineTestAccess::StartSaveConfig(*installer_, values); }) &&
               recorder_.Count(ReportKind::Done, DONE_SAVE_CONFIG) == 1;
    }
};

TEST_F(ConfigFiles, ReadAndSaveOverFtp)
{
    Open();
    WriteConfigs(PackageFolder());
    ASSERT_TRUE(Read());
    const std::vector<wxString> read = EngineTestAccess::ConfigFiles(*installer_).All();
    ASSERT_EQ(3u, read.size());
    // The three files are read in a, b, c order, so index 1 holds b.php.
    EXPECT_EQ("<?php $b = 1;\n", read[1]);

    ASSERT_TRUE(Save({"<?php $a = 2;\n", "<?php $b = 2;\n", "<?php $c = 2;\n"}));
    EXPECT_EQ("<?php $c = 2;\n", ReadFile(PackageFolder() + "/config/c.php"));
    // A save also updates the engine's in-memory copy, as well as the files on the server.
    EXPECT_EQ("<?php $a = 2;\n", EngineTestAccess::ConfigFiles(*installer_).All()[0]);
}

TEST_F(ConfigFiles, SecondOfThreeFailingOverFtp)
{
    Open();
    WriteConfigs(PackageFolder());
    fs::remove(PackageFolder() + "/config/b.php");
    // A folder with the file's name makes the second upload fail.
    fs::create_directories(PackageFolder() + "/config/b.php");  // a folder where the file should go
    EXPECT_FALSE(Save({"A", "B", "C"}));
    EXPECT_EQ(1, recorder_.Count(ReportKind::Error, ERROR_SAVE_CONFIG));
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_SAVE_CONFIG).text.StartsWith("There was an error saving the configuration files:\n"));
    EXPECT_EQ("A", ReadFile(PackageFolder() + "/config/a.php"));
    // The failure of b.php does not stop c.php from being written after it.
    EXPECT_EQ("C", ReadFile(PackageFolder() + "/config/c.php"));
}

TEST_F(ConfigFiles, RefusedFtpLoginAndMissingPackageFolder)
{
    Open();
    WriteConfigs(PackageFolder());
    // The changed user name makes the FTP daemon refuse the login.
    EngineTestAccess::Settings(*installer_).ftp_user =
        "nosuchuser";  // the daemon takes anonymous logins only
    EXPECT_FALSE(Read());
    EXPECT_EQ(1, recorder_.Count(ReportKind::Error, ERROR_PASSWORD_ON_READ));
    // A refused login is reported by its own code and carries no text.
    EXPECT_EQ("", recorder_.First(ReportKind::Error, ERROR_PASSWORD_ON_READ).text);
    EXPECT_FALSE(Save({"A", "B", "C"}));
    EXPECT_EQ(1, recorder_.Count(ReportKind::Error, ERROR_PASSWORD_ON_SAVE));

    EngineTestAccess::Settings(*installer_).ftp_user = wxString::FromUTF8(ftp_.User());
    // The login is restored first, so the next failure comes from the missing folder and not from
    // the password.
    fs::remove_all(PackageFolder());
    EXPECT_FALSE(Read());
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_READ_CONFIG).text.StartsWith("The package folder 'webapp'\ncould not be found"))
        << recorder_.First(ReportKind::Error, ERROR_READ_CONFIG).text;
}

TEST_F(ConfigFiles, ReadAndSaveLocally)
{
    Open();
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    // Without remote mode the files are read and written directly below local_dir; the trailing
    // slash lets the package folder name be appended.
    settings.remote = false;
    settings.local_dir = wxString::FromUTF8(InSandbox("local")) + "/";
    WriteConfigs(InSandbox("local/webapp"));
    ASSERT_TRUE(Read());
    EXPECT_EQ("<?php $a = 1;\n", EngineTestAccess::ConfigFiles(*installer_).All()[0]);
    ASSERT_TRUE(Save({"x", "y", "z"}));
    EXPECT_EQ("y", ReadFile(InSandbox("local/webapp/config/b.php")));

    fs::remove(InSandbox("local/webapp/config/c.php"));
    // One missing file of the three is enough to fail the whole read.
    EXPECT_FALSE(Read());
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_READ_CONFIG).text.StartsWith("Configuration file not found at:\n"));
}

// Links planted in the local folder by someone who may write there: a saved file replaces a link
// at its name (symbolic or hard), a folder that is a link is refused and named, and nothing
// outside changes.
TEST_F(ConfigFiles, SavedLocallyNeverThroughALink)
{
    Open();
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    settings.remote = false;
    settings.local_dir = wxString::FromUTF8(InSandbox("local")) + "/";
    WriteConfigs(InSandbox("local/webapp"));
    ASSERT_TRUE(Read());
    const std::string config = InSandbox("local/webapp/config"), outside = InSandbox("outside");
    WriteFile(outside + "/a.php", "victim a");
    WriteFile(outside + "/b.php", "victim b");
    fs::remove(config + "/a.php");
    fs::create_symlink(outside + "/a.php", config + "/a.php");
    fs::remove(config + "/b.php");
    // A hard link shares its data with the outside file, so writing into it in place would change
    // "victim b". An unchanged victim shows that the name was replaced instead.
    fs::create_hard_link(outside + "/b.php", config + "/b.php");
    ASSERT_TRUE(Save({"x", "y", "z"}));
    EXPECT_EQ("victim a", ReadFile(outside + "/a.php"));
    EXPECT_EQ("victim b", ReadFile(outside + "/b.php"));
    EXPECT_FALSE(fs::is_symlink(config + "/a.php"));
    EXPECT_EQ("x", ReadFile(config + "/a.php"));
    EXPECT_EQ("y", ReadFile(config + "/b.php"));

    fs::rename(config, outside + "/config");
    // The config folder itself now becomes a link, so every file the save writes would land
    // outside.
    fs::create_directory_symlink(outside + "/config", config);
    const auto before = testsupport::ReadTree(outside);
    EXPECT_FALSE(Save({"1", "2", "3"}));
    // The whole outside tree, snapshotted before the save, must be identical afterwards.
    EXPECT_EQ(before, testsupport::ReadTree(outside));
    const wxString text = recorder_.First(ReportKind::Error, ERROR_SAVE_CONFIG).text;
    EXPECT_TRUE(text.Contains("symbolic link") && text.EndsWith(wxString::FromUTF8(config))) << text;
}

TEST_F(ConfigFiles, PostInstallScriptRunsOnceOverHttp)
{
    Open();
    fs::create_directories(PackageFolder() + "/install");
    // The sample package's own post-install script is copied into the package folder on the
    // server.
    fs::copy_file(InSandbox("pkg/app/webapp/install/post.php"), PackageFolder() + "/install/post.php");
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartPostInstall(*installer_); }));
    ASSERT_EQ(1, recorder_.Count(ReportKind::Done, DONE_POST_INSTALL)) << LogText();
    // No locale is set up in the tests: nothing is appended.
    EXPECT_EQ("post-install ran, locale=none", recorder_.First(ReportKind::Done, DONE_POST_INSTALL).text);
    // The worker changes no live setting: whoever handles done 11 marks the step, as told here.
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.post_install_script);
    // MarksStep decides, from the description and the settings, whether the handler of done 11
    // records the step.
    EXPECT_TRUE(CPostInstallTask::MarksStep(installer_->Description(), installer_->TakeSettings()));
    EXPECT_NE(std::string::npos, LogText().find("Executing non-interactive post-install script at " + web_.Url() +
                                                "webapp/install/post.php\n"));

    // Port 1 on loopback is used as an address the request cannot reach.
    EngineTestAccess::Settings(*installer_).http_url = "http://127.0.0.1:1/";
    // The task still ends normally; the failure shows up as a loader error report.
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartPostInstall(*installer_); }));
    EXPECT_TRUE(recorder_.First(ReportKind::Error, ERROR_LOADER).text.StartsWith("Unable to execute post-install script:\n"));
}

TEST_F(ConfigFiles, SavingRunsTheDeferredPostInstallScript)
{
    PackageOptions options;
    // Deferring the script makes saving the configuration run it.
    options.post_install_after_config = true;
    Open(options);
    WriteConfigs(PackageFolder());
    fs::create_directories(PackageFolder() + "/install");
    fs::copy_file(InSandbox("pkg/app/webapp/install/post.php"), PackageFolder() + "/install/post.php");
    ASSERT_TRUE(Save({"1", "2", "3"}));
    // The script's output becomes the text of the save's done report.
    EXPECT_EQ("post-install ran, locale=none", recorder_.First(ReportKind::Done, DONE_SAVE_CONFIG).text);

    // The configuration tool ends done 10 with the final step: the script's step is recorded, so a
    // later run no longer offers to continue the installation.
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    // These two earlier steps are set so the final step has a full set of completed steps to
    // record.
    settings.steps.package_uploaded = settings.steps.product_verified = true;
    EXPECT_FALSE(settings.steps.post_install_script);
    // An empty result from ConfigurationSaved is expected, and the call sets the post-install flag
    // on the settings.
    EXPECT_EQ(CFinalStep(settings, installer_->Description(), wxString()).ConfigurationSaved(), wxString());
    EXPECT_TRUE(settings.steps.post_install_script);
    engine_settings later = settings;
    install_records records;
    records.Open(later, installer_->Description());
    // Reading the steps back through a separate install_records shows they were stored, not only
    // set in memory.
    const install_steps recorded = records.ReadSteps(RecordKey(settings));
    EXPECT_TRUE(recorded.package_uploaded && recorded.product_verified && recorded.post_install_script);
}

}  // namespace
}  // namespace webtest
