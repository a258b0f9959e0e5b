// The steps before and after the installation's tasks that the wizard's pages and tarnwick-install
// both drive, without a window: the local install location (each way it fails), the web server
// step (when it tests, when it refuses, what the HTTP test's reports mean) and the final step
// (the step flags it completes, the post-install script's address, the record).
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "engine/base/CEngineEvent.h"
#include "engine/web/CFinalStep.h"
#include "engine/local/CLocationCheck.h"
#include "engine/web/CWebServerCheck.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/progress_flags.h"
#include "state/RecordKey.h"
#include "state/engine_settings.h"
#include "state/install_records.h"
#include "state/install_settings.h"
#include "support/EngineTestAccess.h"

#include <filesystem>
#include <string>

using namespace enginetest;

namespace {

// Fixture for the tests that need an opened installer: both helpers use installer_ from
// EngineTest, so OpenPackage must run before LogText or any other use of installer_.
class InstallStepsTest : public EngineTest {
protected:
    // The installer over a package of one file with these post-install choices.
    void OpenPackage(const std::string& folder, PackageSpec contents = PackageSpec())
    {
        // contents is taken by value, so the caller's spec is left as it was. Any entry of this
        // name in it is replaced, which gives every package opened here at least this one file.
        contents.files["app/index.php"] = "<?php";
        // The package is built inside the sandbox under folder. Each case of the final-step test
        // therefore passes its own folder name so that packages never share a path.
        Open(BuildPackage(InSandbox(folder), contents));
    }
    // Reads the whole installer log into a string so that a test can search it for a line that a
    // step wrote.
    std::string LogText() const
    {
        std::string log;
        installer_->Log().ReadLog(log);
        return log;
    }
};

// The table checks what Check returns for each kind of input. The rest follows one missing folder
// through the question, the decline text and its creation, and one folder that cannot be made.
TEST_F(InstallStepsTest, LocationFailsInEachWayWithThePagesText)
{
    OpenPackage("pkg");
    // A plain file: a path below it can neither exist nor be created. Both the last table row and
    // the blocked check below depend on it.
    testsupport::WriteFile(InSandbox("plain-file"), "x");
    std::filesystem::create_directories(InSandbox("there"));
    const struct {
        const char* name;
        std::string folder;
        LocationState state;
    } cases[] = {
        {"existing folder", InSandbox("there"), LOCATION_READY},
        {"relative path", "www/shop", LOCATION_NOT_ABSOLUTE},
        {"empty field", "", LOCATION_NOT_ABSOLUTE},
        {"missing folder", InSandbox("new/shop"), LOCATION_MISSING},
        {"below a plain file", InSandbox("plain-file/www/shop"), LOCATION_MISSING},
    };
    // A fresh CLocationCheck for each row, with the row's name streamed into any failure. An empty
    // field counts as not absolute rather than missing, and a path below a file counts as missing.
    for (const auto& c : cases) EXPECT_EQ(CLocationCheck(c.folder).Check(), c.state) << c.name;

    CLocationCheck relative("www/shop");
    EXPECT_EQ(relative.FailureText(LOCATION_FAILED_NOT_ABSOLUTE), "Please enter an absolute path.");

    CLocationCheck missing(InSandbox("new/shop"));
    // The question is the folder, then " does not exist.", then the question on its own line.
    EXPECT_EQ(missing.CreateQuestion(), InSandbox("new/shop") + " does not exist.\nWould you like to create this folder?");
    // The decline text keeps only the first line of the question, trailing newline included.
    EXPECT_EQ(missing.FailureText(LOCATION_FAILED_DECLINED), InSandbox("new/shop") + " does not exist.\n");
    // Create writes to the installer's log. After it succeeds, Check on the same object reports
    // READY.
    ASSERT_TRUE(missing.Create(installer_->Log()));
    EXPECT_TRUE(std::filesystem::is_directory(InSandbox("new/shop")));
    EXPECT_EQ(missing.Check(), LOCATION_READY);

    // The first folder that cannot be made is named with the system's reason, to the user and in
    // the log (in English).
    CLocationCheck blocked(InSandbox("plain-file/www/shop"));
    ASSERT_FALSE(blocked.Create(installer_->Log()));
    const wxString text = blocked.FailureText(LOCATION_FAILED_NOT_MADE);
    // For plain-file/www/shop the text names plain-file/www, the first component that could not be
    // made, not the full target path.
    const std::string head = "Unable to create folder:\n" + InSandbox("plain-file/www") + "\n";
    EXPECT_TRUE(text.StartsWith(head)) << text;
    // Something must follow the head: the system's reason.
    EXPECT_GT(text.length(), head.size());
    // The log holds "MKDIR failed:" and then, on the following lines, exactly the text the user
    // sees.
    EXPECT_NE(LogText().find("MKDIR failed:\n" + text.ToStdString() + "\n"), std::string::npos) << LogText();
}

TEST(WebServerStep, AddressIsNormalised)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"www.example.org/shop", "http://www.example.org/shop/"},
        {"  www.example.org/\t\n", "http://www.example.org/"},
        {"HTTPS://Example.org/Shop", "HTTPS://Example.org/Shop/"},
        {"http://example.org/", "http://example.org/"},
        {"proxy.example.org/?u=https://x", "proxy.example.org/?u=https://x/"},  // the scheme anywhere counts
        {"  \t", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CWebServerCheck::NormaliseAddress(c.typed), c.stored) << c.typed;
}

// Each row stores an old address, then calls TakeAddress and Leave in the order the page uses them
// when it is left.
TEST(WebServerStep, LeavingDecidesWhetherTheTestRuns)
{
    const struct {
        const char* name;
        bool running;
        const char* typed;
        bool continuing;
        bool uploaded_and_verified;  // the steps of an earlier run
        bool verified_before;        // server verified at the address stored before
        WebServerStep step;
        bool still_verified;
    } cases[] = {
        {"new address", true, "web.test", false, false, false, WEB_STEP_TEST, false},
        {"same address verified before", true, "http://old.test/", false, false, true, WEB_STEP_VERIFIED, true},
        {"changed address is tested again", true, "new.test", false, false, true, WEB_STEP_TEST, false},
        {"no address", true, "", false, false, false, WEB_STEP_ADDRESS_MISSING, false},
        {"only the scheme", true, "http://", false, false, false, WEB_STEP_ADDRESS_MISSING, false},
        {"not running yet, no address", false, "", false, false, false, WEB_STEP_NOT_USED, false},
        {"continuing, web tasks done", true, "", true, true, false, WEB_STEP_NOT_NEEDED, false},
        {"continuing, web tasks still to do", true, "web.test", true, false, false, WEB_STEP_TEST, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine_settings settings;
        progress_flags progress;
        settings.http_url = "http://old.test/";
        // http_enabled starts as the opposite of running. The later check that it equals running
        // therefore proves that Leave wrote it.
        settings.http_enabled = !c.running;
        settings.steps.package_uploaded = settings.steps.product_verified = c.uploaded_and_verified;
        // Both flags start true, so that clearing them on a changed address can be seen.
        settings.steps.post_install_script = settings.steps.product_configured = true;
        progress.server_verified = c.verified_before;
        CWebServerCheck check(settings, progress);
        const bool changed = check.TakeAddress(c.typed);
        EXPECT_EQ(settings.http_url, CWebServerCheck::NormaliseAddress(c.typed));
        EXPECT_EQ(check.Leave(c.running, changed, c.continuing), c.step);
        EXPECT_EQ(settings.http_enabled, c.running);
        // server_verified survives only the row that keeps the address verified before.
        EXPECT_EQ(progress.server_verified.load(), c.still_verified);
        // A new address undoes what the old one completed.
        EXPECT_EQ(settings.steps.post_install_script, !changed);
        EXPECT_EQ(settings.steps.product_configured, !changed);
    }
}

// OnReport turns an engine event into a WebTestReport and may set progress flags. The lambda
// builds the event from id, code and extra, and picks its text by extra alone.
TEST(WebServerStep, TestReportsAreReadOnTheMainThread)
{
    const auto report = [](int id, int code, int extra = kNoExtra) {
        CEngineEvent event(EVT_ENGINE_REPORT, id);
        event.code = code;
        event.extra = extra;
        event.text = extra == kExtraWebLoginNeeded ? kWebLoginNeededText : "A server error (code 500)";
        return event;
    };
    // The ping's TEST_RESULT sets only web_address_verified, and DONE_HTTP_TEST sets only
    // server_verified. Done and error codes of another task are NOT_ITS_OWN and leave both flags
    // false.
    const struct {
        const char* name;
        CEngineEvent event;
        WebTestReport meaning;
        bool address_verified, server_verified;
    } cases[] = {
        {"the ping answered", report(ENGINE_EVENT_TEST_RESULT, 1), WEB_TEST_GOING_ON, true, false},
        {"a capability stage", report(ENGINE_EVENT_STAGE, STAGE_CAPS_UNAME), WEB_TEST_GOING_ON, false, false},
        {"done 7", report(ENGINE_EVENT_DONE, DONE_HTTP_TEST), WEB_TEST_PASSED, false, true},
        {"login needed", report(ENGINE_EVENT_ERROR, ERROR_HTTP_TEST, kExtraWebLoginNeeded), WEB_TEST_LOGIN_NEEDED,
         false, false},
        {"failed", report(ENGINE_EVENT_ERROR, ERROR_HTTP_TEST), WEB_TEST_FAILED, false, false},
        {"another task's done", report(ENGINE_EVENT_DONE, DONE_TIDY), WEB_TEST_NOT_ITS_OWN, false, false},
        {"another task's error", report(ENGINE_EVENT_ERROR, ERROR_TIDY), WEB_TEST_NOT_ITS_OWN, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine_settings settings;
        progress_flags progress;
        // Fresh settings and flags for each row, so the flags read back come from this one report.
        EXPECT_EQ(CWebServerCheck(settings, progress).OnReport(c.event), c.meaning);
        EXPECT_EQ(progress.web_address_verified.load(), c.address_verified);
        EXPECT_EQ(progress.server_verified.load(), c.server_verified);
    }
}

TEST(WebServerStep, TextsShownByThePageAndTheConsole)
{
    // The product name is placed in the first line, and the line breaks are part of the expected
    // text.
    EXPECT_EQ(CWebServerCheck::NeedText("Shop"),
              "The Shop installer requires access to a\nweb server for some installation tasks.\n\nInstallation can be "
              "completed by running this installer\nagain at a later time\n");
    EXPECT_EQ(CWebServerCheck::LoginNeededText(), "Authorization is required to obtain access to this web site.");
}

// The script address is the base address, then the URL-encoded package folder, then the script
// path with its backslash turned into a slash, then ?locale= when a locale is given. User and
// password never appear in it.
TEST(FinalStep, ScriptAddressCarriesTheLocaleButNoLogin)
{
    install_settings settings;
    settings.http_url = "http://example.org/";
    settings.http_user = "u";
    settings.http_password = "p";
    settings.package_folder_name = "my shop";
    EXPECT_EQ(CFinalStep::ScriptAddress(settings, "install\\post.php", "de_DE"),
              "http://example.org/my%20shop/install/post.php?locale=de_DE");
    // With no package folder and an empty locale, only the base address and the script remain,
    // with no query.
    settings.package_folder_name.clear();
    EXPECT_EQ(CFinalStep::ScriptAddress(settings, "post.php", ""), "http://example.org/post.php");
}

// Each row opens a package with its post-install options and points the settings at a local target
// with the web server on or off. It then calls Finish and ConfigurationSaved on one CFinalStep,
// checking the step flag in memory and in the record after each call.
TEST_F(InstallStepsTest, FinalStepCompletesTheStepsAndKeepsThemInTheRecord)
{
    const struct {
        const char* name;
        bool interactive, after_config;
        std::string script;
        bool web, failed, installing;
        bool by_finish;             // Finish completes the script's step
        const char* opened;         // the address Finish returns
        bool by_configuration;      // ConfigurationSaved completes it
        const char* opened_later;   // the address ConfigurationSaved returns
    } cases[] = {
        {"interactive script", true, false, "post.php", true, false, true, true, "http://web.test/app/post.php?locale=de",
         false, ""},
        {"interactive script, only configuring", true, false, "post.php", true, false, false, true, "", false, ""},
        {"interactive script, failed", true, false, "post.php", true, true, true, false, "", false, ""},
        {"interactive script without the web server", true, false, "post.php", false, false, true, false, "", false,
         ""},
        {"script requested by the engine", false, false, "post.php", true, false, true, false, "", false, ""},
        {"script run when the configuration is saved", false, true, "post.php", true, false, true, false, "", true,
         ""},
        {"interactive script after the configuration", true, true, "post.php", true, false, true, false, "", true,
         "http://web.test/app/post.php?locale=de"},
        {"script after the configuration, no web server", false, true, "post.php", false, false, true, false, "",
         false, ""},
    };
    // n is increased inside the OpenPackage call, so target gets a number one higher than case.
    // Both stay distinct from row to row.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageSpec contents;
        contents.post_install_interactive = c.interactive;
        contents.post_install_after_config = c.after_config;
        contents.post_install_script = c.script;
        OpenPackage("case" + std::to_string(n++), contents);
        engine_settings& settings = EngineTestAccess::Settings(*installer_);
        // A local installation: local_dir is a sandbox folder with a trailing slash.
        settings.remote = false;
        settings.local_dir = InSandbox("target" + std::to_string(n)) + "/";
        settings.http_url = "http://web.test/";
        settings.http_enabled = c.web;
        // Upload and verification are marked done as though the installation's tasks had run.
        settings.steps.package_uploaded = settings.steps.product_verified = true;
        // "de" is the locale that appears as ?locale=de in the returned addresses.
        CFinalStep final_step(settings, description_, "de");

        // An address comes back only for an interactive script with the web server on, not failed,
        // still installing and not deferred to the configuration. When only configuring, the step
        // is completed but no address is returned.
        EXPECT_EQ(final_step.Finish(c.failed, c.installing), c.opened);
        EXPECT_EQ(settings.steps.post_install_script, c.by_finish);
        install_records records;
        // Open is given a copy, so whatever it does to its settings never reaches the ones
        // final_step holds.
        engine_settings reader = settings;
        records.Open(reader, description_);
        // RecordKey(settings) selects this installation's record. Its flag matching the one in
        // memory shows that Finish saved the steps.
        EXPECT_EQ(records.ReadSteps(RecordKey(settings)).post_install_script, c.by_finish);

        // The flag is cleared in memory only, so what ConfigurationSaved does shows on its own. In
        // the first row the record still reads true here and must read false after the call.
        settings.steps.post_install_script = false;
        EXPECT_EQ(final_step.ConfigurationSaved(), c.opened_later);
        EXPECT_EQ(settings.steps.post_install_script, c.by_configuration);
        EXPECT_EQ(records.ReadSteps(RecordKey(settings)).post_install_script, c.by_configuration);
    }
}

}  // namespace
