// The web server, review and done pages on the sample package: what they show, how they
// validate, what leaving them does (the test, the record, the readme, the configuration tool).
#include "SampleWizard.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/EngineCodes.h"
#include "state/install_records.h"
#include "wizard/WizardPage_Actions.h"
#include "wizard/WizardPage_Done.h"
#include "wizard/WizardPage_HTTP.h"
#include "wizard/WizardPage_Review.h"
#include "wizard/Wizard_Intro_Panel.h"
#include "wizard/Wizard_Panel_Actions.h"
#include "wizard/Wizard_Panel_HTTP.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <filesystem>

using guitest::Click;
using guitest::ModalScript;
using P = WizardPageId;

namespace {

class WizardPages : public guitest::SampleWizardTest {
protected:
    WizardPage_HTTP& Http() { return PageOf<WizardPage_HTTP>(P::HTTP); }
    WizardPage_Done& Done() { return PageOf<WizardPage_Done>(P::Done); }
    void Queue(wxWindow* page, int id, int code, const wxString& text = wxString())
    {
        auto* event = new CEngineEvent(EVT_ENGINE_REPORT, id);
        event->code = code;
        event->text = text;
        wxQueueEvent(page, event);
        guitest::Pump();
    }
};

}  // namespace

TEST_F(WizardPages, WebServerPageTellsWhereTheFilesGo)
{
    Settings().remote = true;
    Settings().ftp_dir = "www/";
    Show(P::HTTP);
    EXPECT_EQ(Http().Panel()->Instructions(),
              "You entered 'www/' for the install location on your FTP server.\nPlease enter the URL of the install "
              "location on your web server.\nThe installer creates the folder 'tarnwick-sample' inside it:\ndo not "
              "add 'tarnwick-sample' to the URL.");
    EXPECT_EQ(Http().Panel()->Header()->GetTitleText(), "Web Server Settings");
    Settings().remote = false;
    Settings().local_dir = "/srv/www/";
    Show(P::HTTP);
    EXPECT_EQ(Http().Panel()->Instructions(),
              "You entered the following path for the install location on your computer:\n/srv/www/\n\nPlease "
              "enter the URL of the install location on your local web server.\nThe installer creates the folder "
              "'tarnwick-sample' inside it:\ndo not add 'tarnwick-sample' to the URL.");
    EXPECT_EQ(Http().Panel()->Header()->GetTitleText(), "Local Web Server Settings");
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    EXPECT_TRUE(Wizard().BackButton()->IsEnabled());
}

TEST_F(WizardPages, WebServerNotRunningGoesOnWithoutTheTestAfterTheNotice)
{
    ASSERT_TRUE(Settings().http_enabled);  // the sample needs its web server
    Show(P::HTTP);
    Http().Panel()->Address()->ChangeValue("shop.example.org");
    auto* box = Http().Panel()->NotRunning();
    box->SetValue(true);
    wxCommandEvent clicked(wxEVT_CHECKBOX, Wizard_Panel_HTTP::ID_NOT_RUNNING);
    clicked.SetEventObject(box);
    clicked.SetInt(1);
    box->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_FALSE(Http().Panel()->Address()->IsEnabled());

    {
        ModalScript script({wxID_CANCEL});
        Click(&Wizard(), wxID_FORWARD);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text,
                  "The Tarnwick Sample installer requires access to a\nweb server for some installation tasks.\n\n"
                  "Installation can be completed by running this installer\nagain at a later time\n");
        EXPECT_EQ(Current(), P::HTTP);
        EXPECT_TRUE(Settings().http_enabled);
    }
    {
        ModalScript script({wxID_OK});
        Click(&Wizard(), wxID_FORWARD);
        EXPECT_EQ(script.Messages().size(), 1u);
    }
    EXPECT_EQ(Current(), P::Review);
    EXPECT_FALSE(Settings().http_enabled);
    EXPECT_EQ(Settings().http_url, "http://shop.example.org/");
    EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u);

    // A second visit moves on without the notice.
    Show(P::HTTP);
    ModalScript script;
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_EQ(Current(), P::Review);
}

TEST_F(WizardPages, WebServerPageRefusesAnEmptyAddress)
{
    for (const char* typed : {"", "   ", "http://"}) {
        Show(P::HTTP);
        Http().Panel()->Address()->ChangeValue(typed);
        ModalScript script;
        Click(&Wizard(), wxID_FORWARD);
        ASSERT_EQ(script.Messages().size(), 1u) << typed;
        EXPECT_EQ(script.Messages()[0].text,
                  "Please enter a valid URL for your web server\nor check 'My web server is not running yet',\nthen "
                  "click Next to try again.");
        EXPECT_TRUE(script.Messages()[0].style & wxICON_EXCLAMATION);
        EXPECT_EQ(Current(), P::HTTP);
    }
}

TEST_F(WizardPages, WebServerTestCountsItsStepsAndShowsFailuresUnchanged)
{
    Show(P::HTTP);
    Queue(&Http(), ENGINE_EVENT_STAGE, STAGE_CAPS_PLACE_ENCODED_SCRIPT);
    Queue(&Http(), ENGINE_EVENT_STAGE, STAGE_CAPS_PLACE_SETUP_SCRIPT);
    Queue(&Http(), ENGINE_EVENT_STAGE, STAGE_REMOVE_FTP);  // not the test's
    EXPECT_EQ(Http().Panel()->Status(), "Please wait: Testing server capabilities (step 2 of 23)");
    Queue(&Http(), ENGINE_EVENT_STAGE, STAGE_CAPS_PLACE_ENCODED_SCRIPT);
    EXPECT_EQ(Http().Panel()->Status(), "Please wait: Testing server capabilities (step 1 of 23)");

    ModalScript script;
    Queue(&Http(), ENGINE_EVENT_ERROR, ERROR_HTTP_TEST, "Unable to connect to the host 'x'\n");
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, "Unable to connect to the host 'x'\n");
    EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample");
    EXPECT_EQ(Http().Panel()->Status(), "");  // back to idle
    EXPECT_TRUE(Http().Panel()->Address()->IsEditable());
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
}

TEST_F(WizardPages, ReviewSummarisesARemoteInstallation)
{
    engine_settings settings;
    settings.remote = true;
    settings.http_enabled = true;
    settings.ftp_host = "ftp.example.org";
    settings.ftp_port = 2121;
    settings.ftp_user = "shop";
    settings.ftp_password = "8 chars!";
    settings.ftp_dir = "www/";
    settings.package_folder_name = "shop";
    settings.http_url = "http://example.org/";
    server_capabilities caps;
    caps.chmod_works = true;
    caps.server_software = "Apache";
    caps.php_major = 8;
    caps.php_minor = 2;
    caps.php_patch = 7;
    caps.extension_folder = "/usr/lib/php";
    caps.loaders_present = true;
    caps.loader_major = 4;
    caps.loader_minor = 1;
    EXPECT_EQ(WizardPage_Review::Summary(settings, caps),
              "Installation type:\n\tRemote install\n\n"
              "FTP settings:\n\tHost:\t\tftp.example.org:2121\n\tUser:\t\tshop\n\tPassword:\t********\n"
              "\tDirectory:\t\twww/shop\n\n"
              "FTP Server Attributes:\n\tSet Permissions:\tyes\n\n"
              "HTTP Settings:\n\tDirectory URL:\thttp://example.org/\n\n"
              "Web Server Attributes:\n\tServer Software:\tApache\n\n"
              "Server PHP Attributes:\n\tPHP Version:\t8.2.7\n\tExt Folder:\t/usr/lib/php\n"
              "\tQuorvex Loaders\n\tInstalled:\t\t4.1\n\tRun-time Loading:\tyes\n");
    // An SFTP account is named with its scheme.
    settings.ftp_protocol = FtpProtocol::Sftp;
    EXPECT_NE(WizardPage_Review::Summary(settings, caps).Find("\tHost:\t\tsftp://ftp.example.org:2121\n"), wxNOT_FOUND);

    // A local installation with the web server declared not running: nothing about servers.
    settings.remote = false;
    settings.http_enabled = false;
    settings.local_dir = "/srv/www/";
    EXPECT_EQ(WizardPage_Review::Summary(settings, server_capabilities()),
              "Installation type:\n\tLocal install\n\nDestination Location:\n\t/srv/www/shop\n\n");
}

TEST_F(WizardPages, ReviewLabelsNextInstallUntilLeftBackwards)
{
    Settings().ftp_password.clear();
    Show(P::Review);
    EXPECT_EQ(Wizard().NextButton()->GetLabel(), "&Install");
    EXPECT_NE(PageOf<WizardPage_Review>(P::Review).SummaryText().Find("\tPassword:\t\n"), wxNOT_FOUND);
    EXPECT_NE(PageOf<WizardPage_Review>(P::Review).SummaryText().Find("\tPHP Version:\t0.0.0\n"), wxNOT_FOUND);
    Click(&Wizard(), wxID_BACKWARD);
    EXPECT_EQ(Current(), P::HTTP);
    EXPECT_EQ(Wizard().NextButton()->GetLabel(), "&Next >");
}

TEST_F(WizardPages, DoneAfterASuccessfulInstallationOffersReadmeAndConfiguration)
{
    Settings().remote = false;
    Settings().local_dir = InSandbox("www/");
    Settings().steps.package_uploaded = true;
    Settings().steps.product_verified = true;
    Settings().steps.post_install_script = true;
    Show(P::Done);
    EXPECT_EQ(Done().Heading(), "Install wizard Completed");
    EXPECT_FALSE(Done().ViewLog()->IsShown());
    EXPECT_EQ(Done().MainText(),
              "This wizard has successfully completed all installation tasks.\nThe application must be configured "
              "before use.\n\nClick Finish to exit the wizard and configure Tarnwick Sample.\n");
    EXPECT_TRUE(Done().ViewReadme()->IsShown());
    EXPECT_TRUE(Done().RunConfiguration()->IsShown());
    EXPECT_TRUE(Done().RunConfiguration()->GetValue());
    EXPECT_FALSE(Wizard().BackButton()->IsEnabled());
    EXPECT_FALSE(Wizard().CancelButton()->IsEnabled());
    EXPECT_EQ(Wizard().NextButton()->GetLabel(), "&Finish");

    Done().ViewReadme()->SetValue(true);
    Wizard().Show();
    Click(&Wizard(), wxID_FORWARD);  // Finish
    EXPECT_TRUE(configure_);
    const std::vector<std::string> opened = opener_->Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/Installer-Readme-0.txt"), std::string::npos) << opened[0];
    EXPECT_NE(testsupport::ReadFile(opened[0]).find("Tarnwick Sample"), std::string::npos);

    install_records records;
    records.Open(Settings(), description_);
    ASSERT_EQ(records.List().size(), 1u);
    EXPECT_TRUE(records.ReadSteps(records.List()[0]).product_verified);
}

TEST_F(WizardPages, DoneAfterAFailureNamesTheCauseOpensTheLogAndStillSavesTheRecord)
{
    Settings().remote = true;
    Settings().ftp_host = "ftp.example.org";
    Settings().steps.package_uploaded = true;
    Wizard().SetInstallationFailed(true);
    Wizard().SetFailureCause("Error uploading file to FTP server:\nConnection refused\n");
    installer_->Log().Write("Installation failed: Error uploading file to FTP server:\nConnection refused\n");
    ModalScript script;  // the permission advice: chmod was never found working on this server
    Show(P::Done);
    guitest::Pump();
    EXPECT_EQ(Done().Heading(), "Installation Failed");
    EXPECT_EQ(Done().MainText(), "The installation could not be completed.\n\nCause, as recorded in the log:\nError "
                                 "uploading file to FTP server:\nConnection refused\n\nYou may run this installer "
                                 "again to complete the tasks.\n");
    ASSERT_TRUE(Done().ViewLog()->IsShown());
    Click(Done().ViewLog(), WizardPage_Done::ID_VIEW_LOG);
    const std::vector<std::string> opened = opener_->Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(testsupport::ReadFile(opened[0]).find("Installation failed: Error uploading file to FTP server"),
              std::string::npos);
    EXPECT_FALSE(Done().ViewReadme()->IsShown());
    EXPECT_FALSE(Done().RunConfiguration()->IsShown());
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample Setup");
    EXPECT_NE(script.Messages()[0].text.Find("'chmod' command:\n\ndata 777\n"), wxNOT_FOUND)
        << script.Messages()[0].text;

    Click(&Wizard(), wxID_FORWARD);
    EXPECT_FALSE(configure_);
    install_records records;
    records.Open(Settings(), description_);
    ASSERT_EQ(records.List().size(), 1u);
    const install_steps steps = records.ReadSteps(records.List()[0]);
    EXPECT_TRUE(steps.package_uploaded);
    EXPECT_FALSE(steps.product_verified);
}

// The web server was not running yet: the files are in place, the Loaders and the script are not.
TEST_F(WizardPages, DoneWithTheWebServerTasksLeftSaysWhatRemainsAndHow)
{
    Settings().remote = false;
    Settings().local_dir = InSandbox("www/");
    Settings().http_enabled = false;
    Settings().steps.package_uploaded = true;
    Show(P::Done);
    EXPECT_EQ(Done().Heading(), "Installation Not Yet Complete");
    EXPECT_EQ(Done().MainText(),
              "The application's files are installed, but these tasks need the web server\nand have not run yet:\n"
              "    - the check and installation of the Quorvex Loaders\n    - the post-install script\n\nTo finish "
              "the installation once the web server is running, run this installer\nagain, choose \"Continue "
              "previous install\" and enter the web server's address.\n");
    EXPECT_EQ(Done().MainText().Find("successfully"), wxNOT_FOUND);
    Click(&Wizard(), wxID_FORWARD);  // Finish: the record lets a later run continue
    install_records records;
    records.Open(Settings(), description_);
    ASSERT_EQ(records.List().size(), 1u);
    EXPECT_TRUE(IsUnfinished(records.ReadSteps(records.List()[0])));
}

// The window's close box on the Done page is Finish: the record, the configuration tool, the OK
// result. Elsewhere it asks as Cancel does, even while Cancel is disabled.
TEST_F(WizardPages, ClosingTheWindowFinishesOnTheDonePageAndAsksElsewhere)
{
    Wizard().Show();
    Show(P::Review);
    Wizard().CancelButton()->Disable();
    {
        ModalScript script({wxID_NO});
        EXPECT_FALSE(Wizard().Close());
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_NE(script.Messages()[0].text.Find("Exit this program?"), wxNOT_FOUND);
        EXPECT_TRUE(Wizard().IsShown());
        EXPECT_EQ(Current(), P::Review);
    }
    Settings().remote = false;
    Settings().local_dir = InSandbox("www/");
    Settings().steps.package_uploaded = true;
    Settings().steps.product_verified = true;
    Settings().steps.post_install_script = true;
    Show(P::Done);
    ModalScript none;
    Wizard().Close();
    EXPECT_TRUE(none.Messages().empty());
    EXPECT_FALSE(Wizard().IsShown());
    EXPECT_EQ(Wizard().GetReturnCode(), wxID_OK);
    EXPECT_TRUE(configure_);
    install_records records;
    records.Open(Settings(), description_);
    ASSERT_EQ(records.List().size(), 1u);
    EXPECT_FALSE(IsUnfinished(records.ReadSteps(records.List()[0])));
}

TEST_F(WizardPages, DoneInConfigureModeKeepsTheToolChecked)
{
    Wizard().SetInstallMode(kModeConfigure);
    Show(P::Done);
    EXPECT_EQ(Done().MainText(), "Please click Finish to exit this wizard and configure the application.\n");
    EXPECT_FALSE(Done().ViewReadme()->IsShown());
    EXPECT_FALSE(Done().RunConfiguration()->IsEnabled());
    EXPECT_TRUE(Done().RunConfiguration()->GetValue());
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_TRUE(configure_);
}

namespace {
class DonePageFiles : public testsupport::SandboxedTest {};
}  // namespace

TEST_F(DonePageFiles, ReadmeGoesToTheFirstFreeNameAndNeverThroughALink)
{
    const wxString folder = Sandbox();
    testsupport::WriteFile(InSandbox("precious"), "keep");
    std::filesystem::create_symlink(InSandbox("precious"), InSandbox("Installer-Readme-0.txt"));
    EXPECT_EQ(WizardPage_Done::WriteReadme(folder, "Read me."), InSandbox("Installer-Readme-1.txt"));
    EXPECT_EQ(testsupport::ReadFile(InSandbox("precious")), "keep");
    EXPECT_EQ(testsupport::ReadFile(InSandbox("Installer-Readme-1.txt")), "Read me.");
    for (int i = 2; i < WizardPage_Done::kReadmeNames; ++i)
        testsupport::WriteFile(InSandbox("Installer-Readme-" + std::to_string(i) + ".txt"), "");
    EXPECT_EQ(WizardPage_Done::WriteReadme(folder, "Again."), "");  // none of the ten names is free
}

namespace {
CEngineEvent Progress(int code, int64_t item_done, int64_t item_total, int64_t overall_done, int64_t overall_total,
                      int64_t rate_bytes, int index = 0, int count = 10)
{
    CEngineEvent report(EVT_ENGINE_REPORT, ENGINE_EVENT_PROGRESS);
    report.code = code;
    report.item_done = item_done;
    report.item_total = item_total;
    report.overall_done = overall_done;
    report.overall_total = overall_total;
    report.rate_bytes = rate_bytes;
    report.name = "app/lib/util.php";
    report.index = index;
    report.count = count;
    return report;
}
}  // namespace

TEST_F(WizardPages, ProgressShowsAmountsSpeedRemainingTimeAndStalls)
{
    Show(P::Actions);
    auto& page = PageOf<WizardPage_Actions>(P::Actions);
    page.CancelWork();  // only the display is looked at here
    guitest::Pump();
    Wizard_Panel_Actions& p = *page.Panel();

    // The elapsed time counts from the installation's start, not from the transfer's.
    page.StartClock(0);
    page.ShowStage(STAGE_UPLOAD, "Transferring Package", 2000);
    EXPECT_EQ(p.remaining->GetLabel(), "Calculating...");
    EXPECT_EQ(p.file->GetLabel(), "Connecting to server");
    EXPECT_EQ(p.elapsed->GetLabel(), "00:02");

    // Totals of 0 leave the bars at 0; a small file is counted in bytes.
    page.ShowProgress(Progress(STAGE_UPLOAD, 1023, 1023, 1023, 0, 1023), 2500);
    EXPECT_EQ(p.item_text->GetLabel(), "1023 bytes of 1023 bytes (100%)");
    EXPECT_EQ(p.overall_bar->GetValue(), 0);

    // The first report of the whole: counter and bars, the remaining time still being worked out.
    page.ShowProgress(Progress(STAGE_UPLOAD, 2048, 4096, 512 * 1024, 2048 * 1024, 512 * 1024, 3), 3000);
    EXPECT_EQ(p.remaining->GetLabel(), "Calculating...");
    EXPECT_EQ(p.file->GetLabel(), "util.php");
    EXPECT_EQ(p.file_label->GetLabel(), "File 4/10:");
    EXPECT_EQ(p.item_bar->GetValue(), 500);
    EXPECT_EQ(p.overall_bar->GetValue(), 250);

    // Four seconds on, 1 MB of 2 MB: 128 KB/s, and the remaining time from the files' pace (one
    // file in four seconds, six to go) rather than the bytes' (eight seconds).
    page.ShowProgress(Progress(STAGE_UPLOAD, 4096, 4096, 1024 * 1024, 2048 * 1024, 1024 * 1024, 4), 7000);
    EXPECT_EQ(p.speed->GetLabel(), "128.0 KB/s");
    EXPECT_EQ(p.remaining->GetLabel(), "00:24");
    EXPECT_EQ(p.elapsed->GetLabel(), "00:07");
    EXPECT_EQ(p.item_text->GetLabel(), "4 KB of 4 KB (100%)");
    EXPECT_EQ(p.overall_text->GetLabel(), "1024 KB of 2048 KB (50%)");

    // The clock goes on between reports; nothing moved for more than 30 seconds: stalled.
    page.ShowTimes(20000);
    EXPECT_EQ(p.elapsed->GetLabel(), "00:20");
    page.ShowProgress(Progress(STAGE_UPLOAD, 4096, 4096, 1024 * 1024, 2048 * 1024, 1024 * 1024, 4), 38000);
    EXPECT_EQ(p.remaining->GetLabel(), "Transfer stalled...");
    EXPECT_EQ(p.speed->GetLabel(), "");
    EXPECT_EQ(p.elapsed->GetLabel(), "00:38");
    EXPECT_EQ(p.overall_bar->GetValue(), 500);

    // Each step names its own task and step, whatever the step before showed.
    page.ShowStage(STAGE_LOADER_DOWNLOAD, "Installing Quorvex Loaders", 40000);
    EXPECT_EQ(p.file->GetLabel(), "Downloading Loaders to local machine");
    page.ShowStepLines(STEP_POST_INSTALL, "Running the post-install script");
    EXPECT_EQ(p.task->GetLabel(), "Running the post-install script");
    EXPECT_EQ(p.file_label->GetLabel(), "Step:");
    EXPECT_EQ(p.file->GetLabel(), Wizard().Description().post_install_script());
    EXPECT_EQ(p.overall_label->GetLabel(), "Overall Progress:");

    // The temporary files' removal switches the details off.
    page.ShowStepLines(STEP_TIDY, "Removing temporary files");
    EXPECT_EQ(p.task->GetLabel(), "Removing temporary files");
    EXPECT_FALSE(p.item_bar->IsEnabled());
    EXPECT_EQ(p.overall_bar->GetValue(), 0);
}
