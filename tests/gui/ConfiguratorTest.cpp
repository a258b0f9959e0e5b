// The configuration tool on the sample package after tarnwick-install put it onto a real vsftpd
// account served by `php -S`: the file states from reading to saving, the questions of Close and
// Launch, a refused password answered in the login dialog, a saved installation configured
// again from the intro page, a package without configuration files, a local installation, and
// files whose bytes (line ends, encoding) must survive an edit elsewhere.
#include "GuiTestSupport.h"
#include "SampleWizard.h"
#include "PackageFiles.h"

#include "config/CConfigurator.h"
#include "config/CEditor.h"
#include "config/EditorText.h"
#include "engine/run/CInstaller.h"
#include "gui/CHTTPAuthDlg.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "state/install_records.h"
#include "support/FtpDaemon.h"
#include "support/InstallProgram.h"
#include "support/PhpServer.h"
#include "support/RecordingOpener.h"
#include "support/support.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPage_Intro.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using guitest::Click;
using guitest::ModalScript;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The sample's configuration file, relative to the FTP account folder. ServerFile prefixes that
// folder to it.
const char kConfigPath[] = "tarnwick-sample/config/config.php";

// The fixture runs each test in a sandbox. It owns the FTP server, the web server, the vendor web
// server, the engine, and the tool and wizard windows. The tests share these through the helpers
// below.
class ConfiguratorTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        // FindSamplePackage fills sample_. ASSERT_NO_FATAL_FAILURE ends SetUp if it could not.
        ASSERT_NO_FATAL_FAILURE(testsupport::FindSamplePackage(&sample_));
        // Points the configuration home into the sandbox, so installation records are written
        // under home/config. The saved-installation test reads its record from there.
        wxSetEnv("XDG_CONFIG_HOME", InSandbox("home/config"));
        // The opener records every address the tool would open in a browser, and the tests read
        // them back with Opened.
        opener_ = std::make_unique<testsupport::RecordingOpener>(InSandbox("opener"));
    }

    void TearDown() override
    {
        // The tool and the wizard are built with a raw pointer to the engine. They are destroyed,
        // and their pending events pumped, before installer_ is reset and the servers stop.
        if (wizard_) wizard_->Destroy();
        if (tool_) tool_->Destroy();
        guitest::Pump();
        installer_.reset();
        vendor_.Stop();
        web_.Stop();
        ftp_.Stop();
        SandboxedTest::TearDown();
    }

    // tarnwick-install puts the sample onto the FTP account, web server tasks included, and
    // records the installation; the engine of this run then opens the same package.
    void InstallSample()
    {
        // Only the account's own password logs in, so the login test's wrong password is refused.
        ftp_.AcceptOnlyOwnPassword();
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        // The web server serves the FTP account folder, so files uploaded over FTP are reachable
        // below web_.Url().
        ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("web.log"))) << web_.Error();
        fs::create_directories(InSandbox("vendor"));
        fs::copy_file(testsupport::FixturePath("php/vendor/loader-controller-3.php"),
                      InSandbox("vendor/loader-controller-3.php"));
        // The vendor server hosts the loader-controller fixture. The hosts string below makes it
        // the primary loader host and port 1 on localhost the secondary.
        ASSERT_TRUE(vendor_.Start(InSandbox("vendor"))) << vendor_.Error();
        // Environment assignments placed before the install command. The FTP password travels here
        // and not in the settings text.
        const std::string hosts = "TARNWICK_LOADER_HOST_PRIMARY='" + vendor_.Url() +
                                  "' TARNWICK_LOADER_HOST_SECONDARY='http://127.0.0.1:1' TARNWICK_FTP_PASSWORD='" +
                                  ftp_.Password() + "'";
        // One "key value" setting per line, giving the FTP account, its login folder and the web
        // address.
        const std::string settings = "ftp-host " + ftp_.Host() + "\nftp-port " + std::to_string(ftp_.Port()) +
                                     "\nftp-user " + ftp_.User() + "\nftp-dir " + ftp_.LoginFolder() +
                                     "\nhttp-url " + web_.Url() + "\n";
        const testsupport::InstallRun run = testsupport::RunInstallProgram(Sandbox(), settings, sample_, "--yes", hosts);
        // Any non-zero status fails the test, and the program's output and error text are printed
        // with it.
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // The bytes of the file as installed. Later checks compare against them to tell whether a
        // save happened.
        shipped_ = ReadFile(ServerFile());
        ASSERT_FALSE(shipped_.empty());
        OpenEngine(sample_);
    }

    void OpenEngine(const std::string& package)
    {
        // Fills table_ and description_, and OpenTool hands description_ to the tool.
        installer_ = guitest::OpenDriverEngine(Sandbox(), package, table_, description_);
        ASSERT_TRUE(installer_);
    }

    // The account of the installation, as the done page leaves it in the engine.
    void UseAccount(const std::string& password)
    {
        // Writes the account into the engine's settings with the given password. The tests pass
        // the server's own password.
        testsupport::UseAccount(EngineTestAccess::Settings(*installer_), ftp_, password, web_.Url());
    }

    // A small package of its own: the application "webapp" with one configuration file named
    // config_path and a post-install script that waits for the configuration and is opened in
    // the user's browser. Installed locally below sandbox/www with a web address.
    void PackLocalApplication(const std::string& config_path)
    {
        // Builds a package tree with an app folder, locale files and a manifest. config_path goes
        // into the manifest as given, so a test can pass a path that leaves the package folder.
        const std::string app = InSandbox("pkg/app/webapp");
        fs::create_directories(app + "/config");
        fs::create_directories(app + "/install");
        WriteFile(app + "/config/c.php", "<?php $c = 1;\n");
        WriteFile(app + "/install/post.php", "<?php echo 'ok';\n");
        fs::create_directories(InSandbox("pkg/locale-files/en"));
        WriteFile(InSandbox("pkg/locale-files/en/readme.txt"), "readme");
        WriteFile(InSandbox("pkg/manifest.json"),
                  "{\"application_folder\": \"app\", \"localised_files\": \"locale-files\", \"package_name\": "
                  "\"Web App\", \"package_id\": 7, \"package_folder_name\": \"webapp\", \"post_install_script\": "
                  "\"install/post.php\", \"post_install_interactive\": true, \"post_install_after_config\": true, "
                  "\"config_files\": [{\"path\": \"" + config_path + "\"}]}\n");
        const std::string package = InSandbox("pkg/webapp.run");
        // The pack program's output goes to pack.log, which is printed if the build does not
        // return 0.
        ASSERT_EQ(0, testsupport::RunCommand("'" + testsupport::ProgramPath("tarnwick-pack") + "' build --no-driver -m '" +
                                             InSandbox("pkg/manifest.json") + "' -o '" + package + "' >'" +
                                             InSandbox("pack.log") + "' 2>&1"))
            << ReadFile(InSandbox("pack.log"));
        OpenEngine(package);
        fs::create_directories(InSandbox("www/webapp/config"));
        WriteFile(InSandbox("www/webapp/config/c.php"), "<?php $c = 1;\n");
        engine_settings& settings = EngineTestAccess::Settings(*installer_);
        settings.remote = false;
        settings.local_dir = wxString::FromUTF8(InSandbox("www/"));
        settings.http_enabled = true;
        settings.http_url = "http://127.0.0.1:1/";
    }

    std::string ServerFile() const { return ftp_.AccountFolder() + "/" + kConfigPath; }

    // Opens the tool (shown, not modal: the test drives it) and waits until it has read.
    CConfigurator& OpenTool()
    {
        // Not modal, so the test keeps control. The pointer stays in tool_ so TearDown can destroy
        // it.
        tool_ = new CConfigurator(nullptr, installer_.get(), &description_);
        tool_->Show();
        // EXPECT, not ASSERT, because the function must still return the reference.
        EXPECT_TRUE(Settle());
        return *tool_;
    }
    // Waits until no task runs and every report has been handled.
    bool Settle()
    {
        // Callers assert on the result before checking state that a finished task sets.
        return guitest::RunUntilIdle(*installer_, [&] { return !tool_->Busy(); });
    }

    // Edits file row in the editor: change turns the text shown into the new one; OK.
    void Edit(long row, const std::function<wxString(const wxString&)>& change)
    {
        // The script answers each modal dialog. For the editor it queues the change and the OK
        // click with CallAfter, so they run inside the editor's own modal loop. Any other dialog
        // is answered with Cancel.
        ModalScript script({}, [&](wxDialog* dialog) {
            auto* editor = dynamic_cast<CEditor*>(dialog);
            if (editor == nullptr) return static_cast<int>(wxID_CANCEL);
            editor->CallAfter([editor, change] {
                editor->TextControl()->SetValue(change(editor->TextControl()->GetValue()));
                Click(editor, CEditor::ID_OK);
            });
            return static_cast<int>(wxID_NONE);
        });
        tool_->EditFile(row);
    }
    // Exactly one quoted title must be replaced, so the file must hold it once. The text is
    // printed if not.
    static wxString SiteTitle(const wxString& text)
    {
        wxString changed(text);
        EXPECT_TRUE(changed.Replace("'Tarnwick Sample'", "'My Shop'") == 1) << text;
        return changed;
    }

    // Opens the records anew from the settings rather than reading engine state, so it checks what
    // was stored. It returns true if any record has product_configured.
    bool ProductConfiguredRecorded()
    {
        install_records records;
        records.Open(EngineTestAccess::Settings(*installer_), description_);
        for (const wxString& key : records.List()) {
            if (records.ReadSteps(key).product_configured) return true;
        }
        return false;
    }

    // The engine's log, searched by the login test for the password.
    std::string LogText() const
    {
        std::string text;
        installer_->Log().ReadLog(text);
        return text;
    }

    std::string sample_;
    std::string shipped_;
    testsupport::FtpDaemon ftp_;
    testsupport::PhpServer web_;
    testsupport::PhpServer vendor_;
    std::unique_ptr<testsupport::RecordingOpener> opener_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
    CConfigurator* tool_ = nullptr;
    MyWizard* wizard_ = nullptr;
    // Receives the wizard's configure choice through NewDriverWizard.
    bool configure_ = false;
};

TEST_F(ConfiguratorTest, StatesFromUnconfiguredToConfiguredAfterApply)
{
    InstallSample();
    UseAccount(ftp_.Password());
    CConfigurator& tool = OpenTool();
    EXPECT_EQ(tool.GetTitle(), "Tarnwick Sample Configuration");
    EXPECT_EQ(tool.FileList()->GetItemText(0, 0), "config.php");
    // The server file still equals the shipped bytes, so its state is unconfigured.
    EXPECT_EQ(tool.StateShown(0), "unconfigured");
    EXPECT_EQ(tool.AccountBox()->GetStaticBox()->GetLabel(), "FTP Settings");
    EXPECT_TRUE(tool.UserLabel()->IsShown());
    // The target shows the FTP address with the login folder /pub/.
    EXPECT_EQ(tool.TargetText()->GetLabel(), "ftp://127.0.0.1:" + std::to_string(ftp_.Port()) + "/pub/");
    EXPECT_TRUE(tool.FindWindow(CConfigurator::ID_LAUNCH)->IsEnabled());

    Edit(0, SiteTitle);
    EXPECT_EQ(tool.StateShown(0), "unsaved");
    // An edit stays local until Apply, so the server file still holds the shipped bytes.
    EXPECT_EQ(ReadFile(ServerFile()), shipped_);

    Click(&tool, CConfigurator::ID_APPLY);
    // The save runs as a task, so right after the click the state reads saving... and Close is
    // disabled.
    EXPECT_EQ(tool.StateShown(0), "saving...");
    EXPECT_FALSE(tool.FindWindow(CConfigurator::ID_CLOSE)->IsEnabled());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(tool.StateShown(0), "configured");
    EXPECT_NE(ReadFile(ServerFile()).find("'site_title' => 'My Shop',\n"), std::string::npos);

    // Ending now marks the installation configured in its record.
    ModalScript script;
    Click(&tool, CConfigurator::ID_CLOSE);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_FALSE(tool.IsShown());
    EXPECT_EQ(tool.GetReturnCode(), wxID_OK);
    EXPECT_TRUE(EngineTestAccess::Settings(*installer_).steps.product_configured);
    EXPECT_TRUE(ProductConfiguredRecorded());
}

TEST_F(ConfiguratorTest, CloseWithUnsavedEditsAsksWhetherToSave)
{
    InstallSample();
    UseAccount(ftp_.Password());
    // Cancel keeps the tool open and saves nothing. No closes without saving. Yes saves, then
    // closes. Both closes give wxID_OK.
    struct Case {
        int answer;
        bool closed;
        bool saved;
    } cases[] = {{wxID_CANCEL, false, false}, {wxID_NO, true, false}, {wxID_YES, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each round restores the shipped file and opens a fresh tool, so the rounds start alike.
        WriteFile(ServerFile(), shipped_);
        if (tool_) tool_->Destroy();
        CConfigurator& tool = OpenTool();
        Edit(0, SiteTitle);
        ModalScript script({c.answer});
        Click(&tool, CConfigurator::ID_CLOSE);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text,
                  "A configuration file has been edited locally\nbut not saved to the server.\n\nApply changes "
                  "before exiting?");
        EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample Configuration");
        EXPECT_TRUE(script.Messages()[0].style & wxCANCEL);
        EXPECT_EQ(tool.IsShown(), !c.closed);
        if (c.closed) {
            EXPECT_EQ(tool.GetReturnCode(), wxID_OK);
        }
        // The server file differs from the shipped one only when the answer was Yes.
        EXPECT_EQ(ReadFile(ServerFile()) != shipped_, c.saved);
        EXPECT_EQ(ProductConfiguredRecorded(), c.saved);
    }
}

TEST_F(ConfiguratorTest, LaunchWithUnsavedEditsOpensTheBrowserAfterTheSave)
{
    InstallSample();
    UseAccount(ftp_.Password());
    CConfigurator& tool = OpenTool();
    Edit(0, SiteTitle);
    // Yes to the save question, so the launch waits for the save.
    ModalScript script({wxID_YES});
    Click(&tool, CConfigurator::ID_LAUNCH);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text,
              "A configuration file has not been saved to the server.\nSave file before launch?");
    EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample");
    // A zero wait checks at once that nothing has been opened before the save has run.
    EXPECT_TRUE(opener_->Opened(1, std::chrono::milliseconds(0)).empty());  // not before the save
    ASSERT_TRUE(Settle());
    // After the save the application's index page is opened at the web server's address.
    EXPECT_EQ(opener_->Opened(1), std::vector<std::string>{web_.Url("tarnwick-sample/index.php")});
    EXPECT_NE(ReadFile(ServerFile()).find("'My Shop'"), std::string::npos);
    EXPECT_EQ(tool.StateShown(0), "configured");

    // Nothing unsaved: Launch opens at once; Help opens the tool's help page.
    Click(&tool, CConfigurator::ID_LAUNCH);
    // With nothing unsaved, Launch opens a second address without asking anything.
    EXPECT_EQ(opener_->Opened(2).size(), 2u);
    Click(&tool, CConfigurator::ID_HELP);
    const std::vector<std::string> opened = opener_->Opened(3);
    ASSERT_EQ(opened.size(), 3u);
    // The help address, the third one opened, must not contain the string searched for in the
    // login test.
    EXPECT_EQ(opened[2].find("tarnwick@test"), std::string::npos);
    // Still one message: neither the second Launch nor Help asked anything.
    EXPECT_EQ(script.Messages().size(), 1u);
}

// The intro page's "Configure previous install" loads the saved installation without its
// password; the tool then asks for it, and a refused one asks again.
TEST_F(ConfiguratorTest, ConfiguringASavedInstallationAsksForThePassword)
{
    InstallSample();
    // A password set before the wizard loads the saved installation. The check below shows that
    // loading clears it.
    EngineTestAccess::Settings(*installer_).ftp_password = "typed earlier";
    wizard_ = guitest::NewDriverWizard(*installer_, description_, Sandbox(), sample_, &configure_);
    wizard_->ShowPage(wizard_->Page(WizardPageId::Intro), true);
    auto& intro = *dynamic_cast<WizardPage_Intro*>(wizard_->Page(WizardPageId::Intro));
    guitest::SelectRadio(&intro, WizardPage_Intro::ID_CONFIGURE);
    // Selects the first saved installation in the intro page's list.
    intro.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    guitest::Pump();
    Click(wizard_, wxID_FORWARD);
    EXPECT_EQ(wizard_->InstallMode(), kModeConfigure);
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_host, wxString::FromUTF8(ftp_.Host()));
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_password, "");

    std::vector<wxString> offered;
    std::vector<wxString> passwords = {"wrong password", wxString::FromUTF8(ftp_.Password())};
    // Each login dialog gets the next password from the list, so the wrong one is tried first and
    // refused, and the dialog must appear a second time. The user field must be read-only.
    auto script = std::make_unique<ModalScript>(std::vector<int>{}, [&](wxDialog* dialog) {
        auto* login = dynamic_cast<CHTTPAuthDlg*>(dialog);
        if (login == nullptr) return static_cast<int>(wxID_CANCEL);
        auto* user = dynamic_cast<wxTextCtrl*>(login->FindWindow(CHTTPAuthDlg::ID_USER));
        offered.push_back(user->GetValue());
        EXPECT_FALSE(user->IsEditable());
        const wxString password = passwords.front();
        passwords.erase(passwords.begin());
        login->CallAfter([login, password] {
            dynamic_cast<wxTextCtrl*>(login->FindWindow(CHTTPAuthDlg::ID_PASSWORD))->SetValue(password);
            Click(login, CHTTPAuthDlg::ID_OK);
        });
        return static_cast<int>(wxID_NONE);
    });
    CConfigurator& tool = OpenTool();
    // The login dialog appeared twice, both times offering the user name anonymous.
    EXPECT_EQ(offered, (std::vector<wxString>{"anonymous", "anonymous"}));
    EXPECT_TRUE(script->Messages().empty());
    // Ends the script, so later modal dialogs are not answered by this login handler.
    script.reset();
    EXPECT_EQ(tool.StateShown(0), "unconfigured");
    // After the login, the engine holds the file exactly as shipped.
    EXPECT_EQ(EngineTestAccess::ConfigFiles(*installer_).All().at(0), wxString::FromUTF8(shipped_));

    // The password reaches neither the log, nor the record, nor a shown text.
    Edit(0, SiteTitle);
    Click(&tool, CConfigurator::ID_APPLY);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(tool.StateShown(0), "configured");
    Click(&tool, CConfigurator::ID_CLOSE);
    // The record file, printed if the configured flag is not found.
    const std::string record = ReadFile(InSandbox("home/config/Quorvex/Package Tarnwick.conf"));
    EXPECT_TRUE(ProductConfiguredRecorded()) << record;
    // The log, the record and the shown target are each searched for the string and for its
    // percent-encoded form, %40 being the URL encoding of @.
    for (const std::string& text : {LogText(), record, tool.TargetText()->GetLabel().ToStdString()}) {
        EXPECT_EQ(text.find("tarnwick@test"), std::string::npos);
        EXPECT_EQ(text.find("tarnwick%40test"), std::string::npos);
    }
}

TEST_F(ConfiguratorTest, AFailedSaveOffersRetryAndNoEndsTheTool)
{
    InstallSample();
    UseAccount(ftp_.Password());
    CConfigurator& tool = OpenTool();
    Edit(0, SiteTitle);
    // A folder where the file should be: the server refuses the upload.
    fs::remove(ServerFile());
    fs::create_directories(ServerFile());
    // Yes to the first retry question, which fails again. No to the second, which ends the tool.
    ModalScript script({wxID_YES, wxID_NO});
    Click(&tool, CConfigurator::ID_APPLY);
    ASSERT_TRUE(Settle());
    // Waits up to 60000 ms for the tool to hide after the second answer.
    ASSERT_TRUE(guitest::Until([&] { return !tool.IsShown(); }, 60000));
    ASSERT_EQ(script.Messages().size(), 2u);  // Yes retried, No ended the tool
    EXPECT_TRUE(script.Messages()[0].text.StartsWith("There was an error saving the configuration files:\n"))
        << script.Messages()[0].text;
    EXPECT_TRUE(script.Messages()[0].text.EndsWith("\n\nRetry?"));
    EXPECT_TRUE(script.Messages()[0].style & wxICON_WARNING);
    // A tool ended after a failed save returns Cancel and records nothing.
    EXPECT_EQ(tool.GetReturnCode(), wxID_CANCEL);
    EXPECT_FALSE(ProductConfiguredRecorded());
}

// Lines the user did not touch keep their bytes: CRLF line ends, non-ASCII text and the last
// line end. A file that is not UTF-8 is refused for editing and saved back unchanged.
TEST_F(ConfiguratorTest, UntouchedBytesSurviveAnEdit)
{
    InstallSample();
    UseAccount(ftp_.Password());
    // CRLF line ends, non-ASCII text and a tab: bytes the save must not change.
    const std::string crlf = "<?php\r\n// Grüße, 10 €\r\n$title = 'Tarnwick Sample';\r\n$tab = \"\t\";\r\n";
    WriteFile(ServerFile(), crlf);
    CConfigurator& tool = OpenTool();
    // This file differs from the shipped one, so it counts as configured.
    EXPECT_EQ(tool.StateShown(0), "configured");  // differs from the shipped file
    Edit(0, [](const wxString& shown) {
        // The editor is shown the text with no CR characters.
        EXPECT_EQ(shown.Find('\r'), wxNOT_FOUND);
        wxString changed(shown);
        changed.Replace("'Tarnwick Sample'", "'Mein Laden'");
        return changed;
    });
    Click(&tool, CConfigurator::ID_APPLY);
    ASSERT_TRUE(Settle());
    // Only the title changed. The CRLF ends, the non-ASCII text and the tab come back as they
    // were.
    EXPECT_EQ(ReadFile(ServerFile()), "<?php\r\n// Grüße, 10 €\r\n$title = 'Mein Laden';\r\n$tab = \"\t\";\r\n");

    // The lone Latin-1 byte makes the file invalid UTF-8.
    const std::string latin1 = "<?php\n// caf\xe9\n";
    WriteFile(ServerFile(), latin1);
    tool_->Destroy();
    CConfigurator& again = OpenTool();
    {
        // A script with no answers, scoped to this block so it stops collecting messages before
        // Apply.
        ModalScript script;
        // Instead of opening the editor, the tool shows the not-UTF-8 message.
        again.EditFile(0);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text,
                  "The file config/config.php is not UTF-8 text.\nIt cannot be edited here without changing it.");
    }
    Click(&again, CConfigurator::ID_APPLY);
    ASSERT_TRUE(Settle());
    // Apply writes the file back byte for byte.
    EXPECT_EQ(ReadFile(ServerFile()), latin1);
}

TEST_F(ConfiguratorTest, APackageWithoutConfigurationFilesClosesAtOnceAndIsConfigured)
{
    // A package with no configuration files. No servers run, so the settings are local.
    guitest::WriteEmptyPackage(InSandbox("empty.run"));
    OpenEngine(InSandbox("empty.run"));
    EngineTestAccess::Settings(*installer_).remote = false;
    EngineTestAccess::Settings(*installer_).local_dir = wxString::FromUTF8(InSandbox("www"));
    ModalScript script;
    CConfigurator& tool = OpenTool();
    // The file list is empty, Close asks nothing, and the installation is still recorded as
    // configured.
    EXPECT_EQ(tool.FileList()->GetItemCount(), 0);
    Click(&tool, CConfigurator::ID_CLOSE);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_FALSE(tool.IsShown());
    EXPECT_EQ(tool.GetReturnCode(), wxID_OK);
    EXPECT_TRUE(ProductConfiguredRecorded());
}

TEST_F(ConfiguratorTest, ALocalInstallationShowsItsFolder)
{
    // No servers here: the engine opens the sample, and its configuration file is copied from the
    // source tree into a local folder.
    OpenEngine(sample_);
    const std::string folder = InSandbox("www") + "/";
    fs::create_directories(folder + "tarnwick-sample/config");
    fs::copy_file(testsupport::SourceDir() + "/sample/app/tarnwick-sample/config/config.php",
                  folder + "tarnwick-sample/config/config.php");
    EngineTestAccess::Settings(*installer_).remote = false;
    EngineTestAccess::Settings(*installer_).local_dir = wxString::FromUTF8(folder);
    // A web address with no host, which leaves Launch disabled.
    EngineTestAccess::Settings(*installer_).http_url = "http://";
    CConfigurator& tool = OpenTool();
    EXPECT_EQ(tool.AccountBox()->GetStaticBox()->GetLabel(), "Install Folder");
    EXPECT_FALSE(tool.UserLabel()->IsShown());
    // A local target shows the folder, not an FTP address.
    EXPECT_EQ(tool.TargetText()->GetLabel(), wxString::FromUTF8(folder));
    EXPECT_EQ(tool.StateShown(0), "unconfigured");
    EXPECT_FALSE(tool.FindWindow(CConfigurator::ID_LAUNCH)->IsEnabled());  // no web address
    EXPECT_TRUE(tool.FindWindow(CConfigurator::ID_APPLY)->IsEnabled());
}

}  // namespace

TEST_F(ConfiguratorTest, ASaveOpensTheDeferredPostInstallScriptInTheBrowserAndRecordsIt)
{
    PackLocalApplication("config/c.php");
    CConfigurator& tool = OpenTool();
    EXPECT_FALSE(tool.FindWindow(CConfigurator::ID_LAUNCH)->IsEnabled());  // the package has no launch page
    Edit(0, [](const wxString& text) { return text + "$d = 2;\n"; });
    Click(&tool, CConfigurator::ID_APPLY);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ReadFile(InSandbox("www/webapp/config/c.php")), "<?php $c = 1;\n$d = 2;\n");
    // After the save, the post-install script that waited for the configuration is opened at the
    // local web address.
    EXPECT_EQ(opener_->Opened(1), std::vector<std::string>{"http://127.0.0.1:1/webapp/install/post.php"});
    // The script the installation waited for is done: a later run does not offer to continue.
    EXPECT_TRUE(EngineTestAccess::Settings(*installer_).steps.post_install_script);
}

// Closed from the title bar while a file is being saved: the close waits for the save, then
// ends the tool (before, it was refused without a word and the tool stayed open).
TEST_F(ConfiguratorTest, ClosingWhileATaskRunsClosesOnceItEnds)
{
    PackLocalApplication("config/c.php");
    CConfigurator& tool = OpenTool();
    Edit(0, [](const wxString& text) { return text + "$e = 3;\n"; });
    Click(&tool, CConfigurator::ID_APPLY);
    // Busy at once, because the save runs as a task.
    ASSERT_TRUE(tool.Busy());
    // Close(false) is vetoed while the save runs, and the tool stays shown.
    EXPECT_FALSE(tool.Close(false));  // the title bar's close, while the save runs
    EXPECT_TRUE(tool.IsShown());
    ASSERT_TRUE(Settle());
    // Once the task ends, the tool closes itself with wxID_OK, and the edit is saved.
    ASSERT_TRUE(guitest::Until([&] { return !tool.IsShown(); }, 20000));
    EXPECT_EQ(tool.GetReturnCode(), wxID_OK);
    EXPECT_EQ(ReadFile(InSandbox("www/webapp/config/c.php")), "<?php $c = 1;\n$e = 3;\n");
}

TEST_F(ConfiguratorTest, AConfigurationFileOutsideThePackageFolderIsRefused)
{
    // A config path with .. is refused when the tool opens.
    PackLocalApplication("../webapp/config/c.php");
    // No to the retry question, so the tool ends with Cancel.
    ModalScript script({wxID_NO});
    CConfigurator& tool = OpenTool();
    ASSERT_TRUE(guitest::Until([&] { return !tool.IsShown(); }, 20000));
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text,
              "The configuration file path '../webapp/config/c.php'\nleaves the package folder.\n\nRetry?");
    // The caption is the package name followed by Configuration.
    EXPECT_EQ(script.Messages()[0].caption, "Web App Configuration");
    EXPECT_EQ(tool.GetReturnCode(), wxID_CANCEL);
}

TEST(EditorText, LineEndsOfTheFileComeBackAfterTheControl)
{
    // Uniform CRLF or CR line ends are shown as LF and restored on the way back, including on
    // lines the user added. Mixed line ends are shown and kept unchanged. An empty file keeps the
    // LF the user typed.
    struct Case {
        const char* file;
        const char* shown;
        const char* edited;  // what the user leaves in the control
        const char* saved;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", "a\nX\nb\n", "a\r\nX\r\nb\r\n"},
        {"a\rb", "a\nb", "a\nb\n", "a\rb\r"},
        {"a\nb", "a\nb", "a\nc", "a\nc"},
        {"a\r\nb\n", "a\r\nb\n", "a\r\nb\nc", "a\r\nb\nc"},  // mixed: shown and kept as it is
        {"", "", "new\n", "new\n"},
    };
    for (const Case& c : cases) {
        const EditorText text{wxString::FromUTF8(c.file)};
        EXPECT_EQ(text.ForControl(), wxString::FromUTF8(c.shown)) << c.file;
        // Passing the shown text back unedited must give the file exactly.
        EXPECT_EQ(text.FromControl(text.ForControl()), wxString::FromUTF8(c.file)) << c.file;
        EXPECT_EQ(text.FromControl(wxString::FromUTF8(c.edited)), wxString::FromUTF8(c.saved)) << c.file;
    }
    // Text containing a NUL character is not editable.
    EXPECT_FALSE(EditorText::Editable(wxString("a\0b", 3)));
}
