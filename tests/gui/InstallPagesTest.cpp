// The last four pages install the sample for real: a local installation into a folder that
// php -S serves, with the Loaders from the project's vendor host script. The web server page
// runs its test and moves on by itself, the review page labels Next "Install", the progress page
// drives the installation sequence to the done page, and Finish saves the record.
#include "SampleWizard.h"

#include "engine/run/CInstaller.h"
#include "gui/CHTTPAuthDlg.h"
#include "engine/base/CTestListener.h"
#include "state/install_records.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"
#include "support/ReportRecorder.h"
#include "report/CErrorDlg.h"
#include "wizard/WizardPage_Actions.h"
#include "wizard/WizardPage_Done.h"
#include "wizard/WizardPage_HTTP.h"
#include "wizard/Wizard_Panel_Actions.h"
#include "wizard/Wizard_Panel_HTTP.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using guitest::Click;
using guitest::ModalScript;
using P = WizardPageId;
using Tree = std::map<std::string, std::string>;

namespace {

class InstallPages : public guitest::SampleWizardTest {
protected:
    void SetUp() override
    {
        SampleWizardTest::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(InSandbox("www"));
        ASSERT_TRUE(web_.Start(InSandbox("www"), InSandbox("web.log"))) << web_.Error();
        fs::create_directories(InSandbox("vendor"));
        fs::copy_file(testsupport::FixturePath("php/vendor/loader-controller-3.php"),
                      InSandbox("vendor/loader-controller-3.php"));
        ASSERT_TRUE(vendor_.Start(InSandbox("vendor"))) << vendor_.Error();
        setenv("TARNWICK_LOADER_HOST_PRIMARY", vendor_.Url().c_str(), 1);
        setenv("TARNWICK_LOADER_HOST_SECONDARY", "http://127.0.0.1:1", 1);
    }
    void TearDown() override
    {
        SampleWizardTest::TearDown();
        vendor_.Stop();
        web_.Stop();
    }

    // The install location page's work: the folder and the local server test (task 2).
    void CheckLocation()
    {
        Settings().remote = false;
        Settings().local_dir = InSandbox("www/");
        testsupport::ReportRecorder reports;
        reports.installer = installer_.get();
        ASSERT_TRUE(installer_->StartServerTest(&reports));
        ASSERT_TRUE(installer_->WaitUntilIdle(60000));
        ASSERT_FALSE(reports.Has(testsupport::ReportKind::TestFailed, 0)) << LogText();
    }

    // Pumps the wizard's events until the page is current.
    bool ReachPage(P page, int seconds = 120)
    {
        return guitest::Until([&] { return Current() == page; }, seconds * 1000, guitest::Turn::Events);
    }

    std::string LogText()
    {
        std::string text;
        installer_->Log().ReadLog(text);
        return text;
    }

    // The application archive of the sample (section 2), below its top folder.
    Tree ArchiveTree()
    {
        const std::string reference = InSandbox("reference");
        fs::create_directories(reference);
        EXPECT_EQ(testsupport::RunCommand(
                      "/usr/bin/python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();"
                      "t=struct.unpack('<iiii',d[-16:]);open(sys.argv[2],'wb').write(d[t[2]:t[3]])\" '" +
                      sample_ + "' '" + reference + ".tgz' && tar xzf '" + reference + ".tgz' -C '" + reference + "'"),
                  0);
        return testsupport::ReadTree(reference + "/tarnwick-sample");
    }

    testsupport::PhpServer web_;
    testsupport::PhpServer vendor_;
};

}  // namespace

TEST_F(InstallPages, LocalInstallationFromTheWebServerPageToFinish)
{
    CheckLocation();
    Wizard().Show();
    Show(P::HTTP);
    auto& http = PageOf<WizardPage_HTTP>(P::HTTP);
    http.Panel()->Address()->ChangeValue(wxString::FromUTF8(web_.Url()).Mid(7));  // typed without the scheme
    ModalScript script;  // every box gets OK
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_FALSE(http.Panel()->Address()->IsEditable());  // the test runs
    ASSERT_TRUE(ReachPage(P::Review)) << LogText();
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).server_verified);
    EXPECT_EQ(Settings().http_url, wxString::FromUTF8(web_.Url()));
    EXPECT_EQ(Wizard().NextButton()->GetLabel(), "&Install");

    Click(&Wizard(), wxID_FORWARD);  // Install
    EXPECT_EQ(Current(), P::Actions);
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());
    ASSERT_TRUE(ReachPage(P::Done)) << LogText();
    EXPECT_FALSE(Wizard().InstallationFailed());
    // The post-install script's answer went to the progress page and the log, not into a box.
    auto& actions = PageOf<WizardPage_Actions>(P::Actions);
    EXPECT_EQ(actions.ScriptOutput(), "OK");
    EXPECT_EQ(actions.Panel()->script_output->GetValue(), "OK");
    EXPECT_NE(LogText().find("Post-install script output: OK\n"), std::string::npos);
    for (const auto& message : script.Messages()) EXPECT_NE(message.text, "OK");

    Click(&Wizard(), wxID_FORWARD);  // Finish
    Tree installed = testsupport::ReadTree(InSandbox("www/tarnwick-sample"));
    for (const char* name : {"quorvex/", "quorvex/quorvex-encoded-file.php", "quorvex/quorvex-loader-helper.php",
                             "quorvex/quorvex_loader_lin_8.2.so"}) {
        EXPECT_EQ(installed.erase(name), 1u) << name;
    }
    EXPECT_EQ(installed["data/visits.txt"], "0");  // made by the post-install script
    installed.erase("data/visits.txt");
    EXPECT_EQ(installed, ArchiveTree());
    install_records records;
    records.Open(Settings(), description_);
    ASSERT_EQ(records.List().size(), 1u);
    const install_steps steps = records.ReadSteps(records.List()[0]);
    EXPECT_TRUE(steps.package_uploaded && steps.product_verified && steps.post_install_script);
}

// Cancel after the package was unpacked: the rollback removes what the installation recorded
// (the unpacked files and the work folders) with its progress on the progress page, keeps what
// was there before, and the wizard ends with Cancel.
TEST_F(InstallPages, CancelRollsBackTheRecordedFilesAndKeepsTheOldOnes)
{
    testsupport::WriteFile(InSandbox("www/old.html"), "before");
    testsupport::WriteFile(InSandbox("www/tarnwick-sample/mine.txt"), "before");
    CheckLocation();
    EngineTestAccess::Progress(*installer_).clash_accepted = true;
    testsupport::ReportRecorder reports;
    reports.installer = installer_.get();
    installer_->SetListener(&reports);
    installer_->SetQuestionListener(&reports);
    ASSERT_TRUE(EngineTestAccess::StartLocalInstall(*installer_));
    ASSERT_TRUE(installer_->WaitUntilIdle(60000));
    ASSERT_TRUE(reports.Has(testsupport::ReportKind::Done, DONE_LOCAL_INSTALL)) << LogText();
    ASSERT_TRUE(fs::exists(InSandbox("www/tarnwick-sample/index.php")));
    installer_->SetListener(nullptr);
    installer_->SetQuestionListener(nullptr);

    Wizard().Show();
    Show(P::Review);
    ModalScript script({wxID_YES});
    Click(&Wizard(), wxID_CANCEL);
    ASSERT_TRUE(guitest::Until([&] { return !Wizard().IsShown(); }, 60000, guitest::Turn::Events));
    EXPECT_EQ(Wizard().GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(script.Messages().size(), 1u);  // the exit question; nothing was left behind
    EXPECT_EQ(PageOf<WizardPage_Actions>(P::Actions).Panel()->task->GetLabel(), "Removing partial installation");
    const Tree left = testsupport::ReadTree(InSandbox("www"));
    EXPECT_EQ(left, (Tree{{"old.html", "before"}, {"tarnwick-sample/", ""}, {"tarnwick-sample/mine.txt", "before"}}))
        << LogText();
}

// The web server asks for a login: the login dialog opens, and OK runs the test again with the
// user name and password given.
TEST_F(InstallPages, WebServerLoginOpensTheDialogAndTriesAgain)
{
    CheckLocation();
    const std::string ping = InSandbox("www/tarnwick-sample/") + Settings().work_dir_name.ToStdString() + "/" +
                             description_.ping_script().name.ToStdString();
    ASSERT_TRUE(fs::exists(ping));
    testsupport::WriteFile(ping, "<?php\n"
                                 "if (($_SERVER['PHP_AUTH_USER'] ?? '') !== 'web user' ||\n"
                                 "    ($_SERVER['PHP_AUTH_PW'] ?? '') !== 'p@ss:w/rd 1') {\n"
                                 "    header('WWW-Authenticate: Basic realm=\"tarnwick\"');\n"
                                 "    http_response_code(401);\n"
                                 "    exit;\n"
                                 "}\n"
                                 "if (($_GET['cmd'] ?? '') === 'ping') echo 'pong';\n");
    Wizard().Show();
    Show(P::HTTP);
    PageOf<WizardPage_HTTP>(P::HTTP).Panel()->Address()->ChangeValue(wxString::FromUTF8(web_.Url()));
    int logins = 0;
    ModalScript script({}, [&](wxDialog* dialog) {
        auto* login = dynamic_cast<CHTTPAuthDlg*>(dialog);
        if (!login) return static_cast<int>(wxID_CANCEL);
        ++logins;
        login->CallAfter([login] {
            dynamic_cast<wxTextCtrl*>(login->FindWindow(CHTTPAuthDlg::ID_USER))->ChangeValue("web user");
            dynamic_cast<wxTextCtrl*>(login->FindWindow(CHTTPAuthDlg::ID_PASSWORD))->ChangeValue("p@ss:w/rd 1");
            Click(login, CHTTPAuthDlg::ID_OK);
        });
        return static_cast<int>(wxID_NONE);
    });
    Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(ReachPage(P::Review, 60)) << LogText();
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_EQ(Settings().http_user, "web user");
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).server_verified);
    EXPECT_EQ(LogText().find("p@ss"), std::string::npos);
}

// A remote installation onto a real FTP daemon whose account folder php -S serves: after the FTP
// account page's server test, the pages upload the package through the pool and finish.
TEST_F(InstallPages, RemoteInstallationOntoAnFtpServer)
{
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    testsupport::PhpServer site;
    ASSERT_TRUE(site.Start(ftp.AccountFolder(), InSandbox("site.log"))) << site.Error();
    engine_settings& s = Settings();
    s.remote = true;
    s.ftp_host = wxString::FromUTF8(ftp.Host());
    s.ftp_port = ftp.Port();
    s.ftp_user = wxString::FromUTF8(ftp.User());
    s.ftp_password = wxString::FromUTF8(ftp.Password());
    s.ftp_dir = wxString::FromUTF8(ftp.LoginFolder()) + "/";
    {
        testsupport::ReportRecorder reports;
        reports.installer = installer_.get();
        ASSERT_TRUE(installer_->StartServerTest(&reports));
        ASSERT_TRUE(installer_->WaitUntilIdle(120000));
        ASSERT_FALSE(reports.Has(testsupport::ReportKind::TestFailed, 0)) << LogText();
    }

    Wizard().Show();
    Show(P::HTTP);
    PageOf<WizardPage_HTTP>(P::HTTP).Panel()->Address()->ChangeValue(wxString::FromUTF8(site.Url()));
    ModalScript script;
    Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(ReachPage(P::Review)) << LogText();
    Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(ReachPage(P::Done, 300)) << LogText();
    EXPECT_FALSE(Wizard().InstallationFailed()) << LogText();
    Click(&Wizard(), wxID_FORWARD);

    Tree installed = testsupport::ReadTree(ftp.AccountFolder() + "/tarnwick-sample");
    for (const char* name : {"quorvex/", "quorvex/quorvex-encoded-file.php", "quorvex/quorvex-loader-helper.php",
                             "quorvex/quorvex_loader_lin_8.2.so"}) {
        EXPECT_EQ(installed.erase(name), 1u) << name;
    }
    EXPECT_EQ(installed["data/visits.txt"], "0");
    installed.erase("data/visits.txt");
    EXPECT_EQ(installed, ArchiveTree());
    site.Stop();
    ftp.Stop();
}

// The Loader download hosts cannot be reached: the Loader question (with the log one click
// away) answered Cancel ends the installation on a Done page that says it failed, names the
// cause as the log has it, and opens the log.
TEST_F(InstallPages, FailedInstallationEndsOnAPageThatNamesTheCauseAndOpensTheLog)
{
    setenv("TARNWICK_LOADER_HOST_PRIMARY", "http://127.0.0.1:1", 1);
    CheckLocation();
    Wizard().Show();
    Show(P::HTTP);
    PageOf<WizardPage_HTTP>(P::HTTP).Panel()->Address()->ChangeValue(wxString::FromUTF8(web_.Url()));
    bool log_offered = false;
    wxString question;
    ModalScript script({}, [&](wxDialog* dialog) {
        auto* error = dynamic_cast<CErrorDlg*>(dialog);
        if (!error) return static_cast<int>(wxID_CANCEL);
        log_offered = error->FindWindow(CErrorDlg::ID_VIEW_LOG)->IsShown();
        question = error->MessageText();
        return static_cast<int>(wxID_CANCEL);
    });
    Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(ReachPage(P::Review)) << LogText();
    Click(&Wizard(), wxID_FORWARD);  // Install
    ASSERT_TRUE(ReachPage(P::Done)) << LogText();
    EXPECT_TRUE(log_offered);
    EXPECT_TRUE(question.StartsWith("A Quorvex Loader is required to complete installation.\n")) << question;
    auto& done = PageOf<WizardPage_Done>(P::Done);
    EXPECT_EQ(done.Heading(), "Installation Failed");
    EXPECT_NE(done.MainText().Find("Cause, as recorded in the log:\nA Quorvex Loader is required"), wxNOT_FOUND)
        << done.MainText();
    EXPECT_EQ(done.MainText().Find("successfully"), wxNOT_FOUND);
    Click(done.ViewLog(), WizardPage_Done::ID_VIEW_LOG);
    const std::vector<std::string> opened = opener_->Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(testsupport::ReadFile(opened[0]).find("Installation failed: A Quorvex Loader is required"),
              std::string::npos);
}

// Back while the package goes up (one throttled connection): the question holds the upload, No
// lets it go on, Yes removes what the run placed and returns to the review page, leaving the
// server as it was before Install.
TEST_F(InstallPages, BackDuringTheUploadAsksAndYesLeavesTheServerAsBeforeInstall)
{
    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    testsupport::PhpServer site;
    ASSERT_TRUE(site.Start(ftp.AccountFolder(), InSandbox("site.log"))) << site.Error();
    engine_settings& s = Settings();
    s.remote = true;
    s.upload_mode = UploadMode::Files;
    s.ftp_host = wxString::FromUTF8(ftp.Host());
    s.ftp_port = ftp.Port();
    s.ftp_user = wxString::FromUTF8(ftp.User());
    s.ftp_password = wxString::FromUTF8(ftp.Password());
    s.ftp_dir = wxString::FromUTF8(ftp.LoginFolder()) + "/";
    {
        testsupport::ReportRecorder reports;
        reports.installer = installer_.get();
        ASSERT_TRUE(installer_->StartServerTest(&reports));
        ASSERT_TRUE(installer_->WaitUntilIdle(120000));
        ASSERT_FALSE(reports.Has(testsupport::ReportKind::TestFailed, 0)) << LogText();
    }
    Wizard().Show();
    Show(P::HTTP);
    PageOf<WizardPage_HTTP>(P::HTTP).Panel()->Address()->ChangeValue(wxString::FromUTF8(site.Url()));
    ModalScript script({wxID_NO, wxID_YES});
    Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(ReachPage(P::Review)) << LogText();
    const Tree before = testsupport::ReadTree(ftp.AccountFolder());

    // From here on the data goes slowly, over one connection.
    ftp.Stop();
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"), "anon_max_rate=100\n")) << ftp.Error();
    s.ftp_port = ftp.Port();
    EngineTestAccess::SetConnections(*installer_, 1);
    Click(&Wizard(), wxID_FORWARD);  // Install
    const std::string package = ftp.AccountFolder() + "/tarnwick-sample";
    const Tree archive = ArchiveTree();
    const auto files_up = [&] {
        size_t count = 0;
        for (const auto& [name, content] : testsupport::ReadTree(package)) {
            const auto it = archive.find(name);
            if (name.back() != '/' && it != archive.end() && it->second == content) ++count;
        }
        return count;
    };
    const auto wait_for_files = [&](size_t count) {
        return guitest::Until([&] { return files_up() >= count; }, 60000, guitest::Turn::Events);
    };
    ASSERT_TRUE(wait_for_files(1)) << LogText();
    EXPECT_TRUE(Wizard().BackButton()->IsEnabled());
    Click(&Wizard(), wxID_BACKWARD);  // No: the upload goes on
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_NE(script.Messages()[0].text.Find("Stop the installation and go back?"), wxNOT_FOUND);
    EXPECT_EQ(script.Messages()[0].style & wxNO_DEFAULT, wxNO_DEFAULT);
    EXPECT_EQ(Current(), P::Actions);
    EXPECT_TRUE(PageOf<WizardPage_Actions>(P::Actions).Installing());
    ASSERT_TRUE(wait_for_files(2)) << LogText();
    EXPECT_EQ(Wizard().StageCode(), STAGE_UPLOAD);  // still going up when Back is pressed again

    Click(&Wizard(), wxID_BACKWARD);  // Yes
    EXPECT_EQ(script.Messages().size(), 2u);
    ASSERT_TRUE(ReachPage(P::Review, 60)) << LogText();
    EXPECT_EQ(PageOf<WizardPage_Actions>(P::Actions).Panel()->task->GetLabel(), "Removing partial installation");
    EXPECT_EQ(script.Messages().size(), 2u);  // nothing was left to report
    EXPECT_EQ(testsupport::ReadTree(ftp.AccountFolder()), before) << LogText();
    EXPECT_FALSE(Settings().steps.package_uploaded);
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    EXPECT_EQ(Wizard().NextButton()->GetLabel(), "&Install");
    site.Stop();
    ftp.Stop();
}
