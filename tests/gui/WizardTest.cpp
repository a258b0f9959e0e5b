// The wizard on a real engine over an installation executable with an empty description:
// the intro page against a store of saved installations, the licence choice, the page chain
// followed by Next, and Cancel with its exit prompt and the rollback.
#include "GuiTestSupport.h"
#include "PackageFiles.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "report/CErrorDlg.h"
#include "state/install_records.h"
#include "support/RecordingOpener.h"
#include "support/support.h"
#include "translation/localised_files.h"
#include "wizard/MyWizard.h"
#include "wizard/NotesViewer.h"
#include "wizard/WizardPage_Intro.h"
#include "wizard/Wizard_Panel_License.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>

using guitest::Click;
using guitest::ModalScript;
using guitest::SelectRadio;
using P = WizardPageId;

namespace {
class WizardTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        wxSetEnv("XDG_CONFIG_HOME", InSandbox("config"));
        opener_ = std::make_unique<testsupport::RecordingOpener>(InSandbox("opener"));
        std::filesystem::create_directories(InSandbox("bin"));
        guitest::WriteEmptyPackage(InSandbox("app.run"));
        ASSERT_TRUE(ReadSectionTable(InSandbox("app.run"), table_));
        installer_ = std::make_unique<CInstaller>(description_, table_, InSandbox("bin/tarnwick-driver"),
                                                  InSandbox("app.run"), "3", "1", "");
    }

    void TearDown() override
    {
        if (wizard_) wizard_->Destroy();
        guitest::Pump();
        installer_.reset();
        SandboxedTest::TearDown();
    }

    // Saves a record of an installation at host with the given steps, of the package's own product
    // version unless another is given.
    void SaveRecord(const wxString& host, bool uploaded, bool verified, bool post_install, bool configured,
                    const wxString& version = "")
    {
        engine_settings settings;
        settings.ftp_host = host;
        settings.ftp_user = "user";
        settings.ftp_dir = "/www/";
        settings.package_folder_name = "app";
        settings.steps = {uploaded, verified, post_install, configured};
        record_package package;
        package.package_id = description_.package_id();
        package.package_name = description_.package_name();
        package.product_version = version.empty() ? description_.product_version() : version;
        install_records records;
        records.Open(settings, package);
        ASSERT_TRUE(records.Save(true));
    }

    MyWizard& Wizard()
    {
        if (!wizard_) {
            wizard_ = new MyWizard(nullptr, installer_.get(), &description_, InSandbox("bin/tarnwick-driver"),
                                   InSandbox("app.run"), &configure_, nullptr);
        }
        return *wizard_;
    }
    // What the opener was asked to open, once count targets have arrived.
    std::vector<std::string> Opened(size_t count) { return opener_->Opened(count); }

    WizardPage_Intro& Intro() { return *dynamic_cast<WizardPage_Intro*>(Wizard().Page(P::Intro)); }
    void Show(P page) { Wizard().ShowPage(Wizard().Page(page), true); }

    // Selects a row of the intro list the way a click does.
    void SelectRow(long row)
    {
        wxListCtrl* list = Intro().List();
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        guitest::Pump();
    }

    std::vector<wxString> Column(int column)
    {
        std::vector<wxString> texts;
        for (long row = 0; row < Intro().List()->GetItemCount(); ++row) {
            texts.push_back(Intro().List()->GetItemText(row, column));
        }
        return texts;
    }

    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
    MyWizard* wizard_ = nullptr;
    bool configure_ = false;
    std::unique_ptr<testsupport::RecordingOpener> opener_;
};
}  // namespace

TEST_F(WizardTest, IntroWithoutSavedInstallationsOffersNoChoices)
{
    Show(P::Intro);
    for (int id : {WizardPage_Intro::ID_FRESH, WizardPage_Intro::ID_CONTINUE, WizardPage_Intro::ID_CONFIGURE,
                   WizardPage_Intro::ID_UNINSTALL}) {
        EXPECT_EQ(Intro().Choice(id), nullptr) << id;
    }
    EXPECT_FALSE(Intro().List()->IsShown());
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    EXPECT_EQ(Intro().GetPrev(), nullptr);  // Back disabled once the wizard runs from here
    EXPECT_EQ(Intro().Heading(), "Welcome to the \nInstallation Wizard");
}

TEST_F(WizardTest, IntroWithOnlyFinishedInstallationsAndNoConfigFilesOffersOnlyTheRepair)
{
    SaveRecord("a.example.org", true, true, true, true);
    SaveRecord("b.example.org", true, true, true, false);
    Show(P::Intro);
    EXPECT_NE(Intro().Choice(WizardPage_Intro::ID_REPAIR), nullptr);
    for (int id : {WizardPage_Intro::ID_CONTINUE, WizardPage_Intro::ID_CONFIGURE, WizardPage_Intro::ID_UPGRADE})
        EXPECT_EQ(Intro().Choice(id), nullptr) << id;
    EXPECT_TRUE(Intro().List()->IsShown());
}

// Upgrade for an installation of another version, repair for one of this version: Next only
// with a row that fits, and leaving the page hands the choice to the engine.
TEST_F(WizardTest, IntroOffersTheUpgradeForAnotherVersionAndTheRepairForThisOne)
{
    SaveRecord("old.example.org", true, true, true, true, "0.9");
    SaveRecord("same.example.org", true, true, true, true);
    Show(P::Intro);
    ASSERT_NE(Intro().Choice(WizardPage_Intro::ID_UPGRADE), nullptr);
    ASSERT_NE(Intro().Choice(WizardPage_Intro::ID_REPAIR), nullptr);
    const std::vector<wxString> domains = Column(0);
    const long old_row = domains[0] == "old.example.org:21" ? 0 : 1;
    SelectRadio(&Intro(), WizardPage_Intro::ID_UPGRADE);
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());  // no row yet
    for (long row : {0L, 1L}) {
        SelectRow(row);
        for (int id : {WizardPage_Intro::ID_UPGRADE, WizardPage_Intro::ID_REPAIR}) {
            SelectRadio(&Intro(), id);
            EXPECT_EQ(Wizard().NextButton()->IsEnabled(), (row == old_row) == (id == WizardPage_Intro::ID_UPGRADE))
                << id << " row " << row;
        }
    }
    SelectRadio(&Intro(), WizardPage_Intro::ID_UPGRADE);
    SelectRow(old_row);
    EXPECT_EQ(Intro().GetNext(), Wizard().Page(P::FTP_Account));
    ASSERT_NE(installer_->Upgrading(), nullptr);
    EXPECT_EQ(installer_->Upgrading()->kind, UpgradeKind::Upgrade);
    EXPECT_EQ(installer_->Settings().ftp_host, "old.example.org");
    SelectRadio(&Intro(), WizardPage_Intro::ID_FRESH);
    Intro().GetNext();
    EXPECT_EQ(installer_->Upgrading(), nullptr);
}

TEST_F(WizardTest, IntroListsSavedInstallationsAndGatesNextByChoice)
{
    SaveRecord("done.example.org", true, true, true, true);
    SaveRecord("half.example.org", true, true, false, false);
    SaveRecord("new.example.org", true, false, false, false);
    Show(P::Intro);

    EXPECT_NE(Intro().Choice(WizardPage_Intro::ID_FRESH), nullptr);
    EXPECT_NE(Intro().Choice(WizardPage_Intro::ID_CONTINUE), nullptr);
    EXPECT_EQ(Intro().Choice(WizardPage_Intro::ID_CONFIGURE), nullptr);  // the package has no config files
    EXPECT_TRUE(Intro().Choice(WizardPage_Intro::ID_FRESH)->GetValue());
    EXPECT_NE(Intro().Body().Find("A previous installation of this package has been detected."), wxNOT_FOUND);

    std::vector<wxString> domains = Column(0);
    std::sort(domains.begin(), domains.end());
    // Hosts with their port, as the FTP account page shows them.
    EXPECT_EQ(domains, (std::vector<wxString>{"done.example.org:21", "half.example.org:21", "new.example.org:21"}));
    EXPECT_EQ(Column(1)[0], "/www/app");
    EXPECT_EQ(Column(2)[0], "user");
    std::map<wxString, wxString> stage;
    for (long row = 0; row < 3; ++row) stage[Column(0)[row]] = Column(3)[row];
    EXPECT_EQ(stage["done.example.org:21"], " (configured)");
    EXPECT_EQ(stage["half.example.org:21"], " (incomplete)");
    EXPECT_EQ(stage["new.example.org:21"], " (uploaded)");

    SelectRadio(&Intro(), WizardPage_Intro::ID_CONTINUE);
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());  // continue without a row
    for (long row = 0; row < 3; ++row) {
        SelectRow(row);
        const bool finished = Column(0)[row] == "done.example.org:21";
        EXPECT_EQ(Wizard().NextButton()->IsEnabled(), !finished) << row;
        // Next off for a finished installation is explained on the page.
        EXPECT_EQ(Intro().ContinueNote()->IsShown(), finished) << row;
    }
    EXPECT_NE(Intro().ContinueNote()->GetLabel().Find("nothing left to continue"), wxNOT_FOUND);
    SelectRadio(&Intro(), WizardPage_Intro::ID_FRESH);
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    EXPECT_FALSE(Intro().ContinueNote()->IsShown());
}

TEST_F(WizardTest, IntroShowsEveryRowWholeAndNoEmptyPictureColumn)
{
    for (int i = 0; i < 6; ++i) SaveRecord(wxString::Format("host%d.example.org", i), true, false, false, false);
    engine_settings local;
    local.remote = false;
    local.local_dir = "/var/www/";
    local.package_folder_name = "app";
    local.steps = {true, false, false, false};
    install_records records;
    records.Open(local, description_);
    ASSERT_TRUE(records.Save(true));
    Wizard().Show();
    Show(P::Intro);
    guitest::Pump();

    wxListCtrl* list = Intro().List();
    ASSERT_EQ(list->GetItemCount(), 7);
    for (long row = 0; row < list->GetItemCount(); ++row) {
        wxRect rect;
        ASSERT_TRUE(list->GetItemRect(row, rect));
        EXPECT_LE(rect.GetBottom(), list->GetClientSize().y) << "row " << row << " is cut";
    }
    // A local installation's files are installed, not uploaded.
    const std::vector<wxString> domains = Column(0);
    const auto local_row = std::find(domains.begin(), domains.end(), "Local Install") - domains.begin();
    ASSERT_LT(local_row, 7);
    EXPECT_EQ(Column(3)[local_row], " (files installed)");
    // The package has no picture: the page starts with its white panel.
    for (wxWindow* child : Intro().GetChildren()) EXPECT_EQ(dynamic_cast<wxStaticBitmap*>(child), nullptr);
}

TEST_F(WizardTest, ContinueLoadsTheSelectedInstallationAndSkipsToItsPage)
{
    SaveRecord("half.example.org", true, false, false, false);
    EngineTestAccess::Settings(*installer_).ftp_password = "typed before";
    Show(P::Intro);
    SelectRadio(&Intro(), WizardPage_Intro::ID_CONTINUE);
    SelectRow(0);
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_EQ(Wizard().IdOf(Wizard().GetCurrentPage()), P::FTP_Account);
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_host, "half.example.org");
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_password, "");
    EXPECT_TRUE(EngineTestAccess::Settings(*installer_).steps.package_uploaded);
    EXPECT_EQ(Wizard().InstallMode(), kModeContinue);
    EXPECT_EQ(Wizard().PreviousSummary().ftp_host, "half.example.org");
    // Back from a page reached by a skip returns to the page shown before it.
    Click(&Wizard(), wxID_BACKWARD);
    EXPECT_EQ(Wizard().IdOf(Wizard().GetCurrentPage()), P::Intro);
}

TEST_F(WizardTest, FreshWithASelectedInstallationStartsAnewWithItsSettings)
{
    SaveRecord("half.example.org", true, true, false, false);
    EngineTestAccess::Settings(*installer_).work_dir_name = "krw-work-dir-1";
    Show(P::Intro);
    SelectRow(0);  // "Fresh install" stays chosen
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_EQ(Wizard().IdOf(Wizard().GetCurrentPage()), P::FTP_Account);  // licence, notes, type skipped
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_host, "half.example.org");
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.package_uploaded);
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.product_verified);
    EXPECT_NE(EngineTestAccess::Settings(*installer_).work_dir_name, "krw-work-dir-1");
}

TEST_F(WizardTest, DeleteForgetsTheSelectedInstallation)
{
    SaveRecord("a.example.org", true, false, false, false);
    SaveRecord("b.example.org", true, false, false, false);
    SaveRecord("c.example.org", true, false, false, false);
    Show(P::Intro);
    const wxString last = Column(0)[2];
    SelectRow(2);
    wxListEvent key(wxEVT_LIST_KEY_DOWN, WizardPage_Intro::ID_LIST);
    key.SetKeyCode(WXK_DELETE);
    key.SetEventObject(Intro().List());
    Intro().List()->GetEventHandler()->ProcessEvent(key);

    ASSERT_EQ(Intro().List()->GetItemCount(), 2);
    EXPECT_EQ(Intro().List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    install_records records;
    records.Open(EngineTestAccess::Settings(*installer_), description_);
    EXPECT_EQ(records.List().size(), 2u);
    for (const wxString& host : Column(0)) EXPECT_NE(host, last);
}

TEST_F(WizardTest, FreshAfterContinueResetsTheLocation)
{
    SaveRecord("half.example.org", true, false, false, false);
    Show(P::Intro);
    Wizard().SetInstallMode(kModeContinue);
    EngineTestAccess::Settings(*installer_).ftp_host = "old.example.org";
    EngineTestAccess::Settings(*installer_).ftp_port = 2121;
    EngineTestAccess::Settings(*installer_).http_url = "http://old.example.org/";
    Click(&Wizard(), wxID_FORWARD);  // leaves with "Fresh install"
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_host, "");
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_port, 21);
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).http_url, "http://");
}

TEST_F(WizardTest, LicenceMustBeAcceptedBeforeNext)
{
    Show(P::Intro);
    Show(P::License);
    auto* licence = dynamic_cast<Wizard_Panel_License*>(
        Wizard().Page(P::License)->FindWindow(10032));
    ASSERT_NE(licence, nullptr);
    EXPECT_FALSE(licence->Accepted());
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());
    SelectRadio(licence, Wizard_Panel_License::ID_ACCEPT);
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    SelectRadio(licence, Wizard_Panel_License::ID_DECLINE);
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());
    SelectRadio(licence, Wizard_Panel_License::ID_ACCEPT);
    Click(&Wizard(), wxID_FORWARD);
    // The empty package has no notes and offers no local installation.
    EXPECT_EQ(Wizard().IdOf(Wizard().GetCurrentPage()), P::FTP_Account);
    // Back to the licence (a move backwards: the FTP page checks its entries only going forwards):
    // it stays accepted.
    Wizard().ShowPage(Wizard().Page(P::License), false);
    EXPECT_TRUE(licence->Accepted());
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
}

TEST_F(WizardTest, LeavingTheTypePageUntouchedMeansRemote)
{
    Show(P::Intro);
    Show(P::Local_Remote);
    EngineTestAccess::Settings(*installer_).remote = false;
    Click(&Wizard(), wxID_FORWARD);
    EXPECT_TRUE(EngineTestAccess::Settings(*installer_).remote);
    EXPECT_EQ(Wizard().IdOf(Wizard().GetCurrentPage()), P::FTP_Account);
}

TEST_F(WizardTest, CancelAnsweredNoKeepsTheWizardAndYesRollsBack)
{
    Show(P::Intro);
    {
        ModalScript script({wxID_NO});
        Click(&Wizard(), wxID_CANCEL);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text,
                  "Installation is not complete.\nIf you quit now, the application will not be installed.\n\nExit "
                  "this program?");
        EXPECT_TRUE(script.Messages()[0].style & wxYES_NO);
        EXPECT_TRUE(script.Messages()[0].style & wxICON_QUESTION);
    }
    EXPECT_FALSE(Wizard().RollbackStarted());
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    EXPECT_TRUE(Wizard().CancelButton()->IsEnabled());

    Wizard().Show();
    ModalScript script({wxID_YES});
    Click(&Wizard(), wxID_CANCEL);
    EXPECT_TRUE(Wizard().RollbackStarted());
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled());
    EXPECT_FALSE(Wizard().BackButton()->IsEnabled());
    EXPECT_FALSE(Wizard().CancelButton()->IsEnabled());
    // The removal reports back through a queued event; then the wizard ends with Cancel.
    EXPECT_TRUE(guitest::Until([&] { return !Wizard().IsShown(); }, 20000, guitest::Turn::Events));
    EXPECT_EQ(Wizard().GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(script.Messages().size(), 1u);  // nothing left behind: no failure message
}

TEST_F(WizardTest, ErrorReportStepAsksAboutTheReportOnlyOnce)
{
    CErrorDlg::ResetRunFlagsForTesting();
    std::vector<wxString> texts;
    std::vector<bool> offered;
    int contact_dialogs = 0;
    ModalScript script({}, [&](wxDialog* dialog) {
        if (auto* error = dynamic_cast<CErrorDlg*>(dialog)) {
            texts.push_back(error->MessageText());
            offered.push_back(error->SendOffered());
            error->CallAfter([error] { Click(error, CErrorDlg::ID_OK); });  // box left ticked
            return static_cast<int>(wxID_NONE);
        }
        ++contact_dialogs;  // the contact details: cancelled, so nothing is sent
        return static_cast<int>(wxID_CANCEL);
    });
    EXPECT_EQ(Wizard().ShowErrorReport("Upload failed.", true, false, -1), wxID_OK);
    EXPECT_EQ(Wizard().ShowErrorReport("Again.", true, true, -1), wxID_OK);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "Upload failed.\n\nWould you like to send a log of this setup procedure\nto the provider of this "
              "installer in order to report this event?\n");
    EXPECT_EQ(texts[1], "Again.\n");
    EXPECT_EQ(offered, (std::vector<bool>{true, false}));
    EXPECT_EQ(contact_dialogs, 1);
    EXPECT_TRUE(script.Messages().empty());
}

TEST_F(WizardTest, NotesAreWrittenToANewFileNeverThroughAPlantedLink)
{
    const std::string target = InSandbox("precious.txt");
    testsupport::WriteFile(target, "keep me");
    std::filesystem::create_symlink(target, InSandbox("bin/notes.txt"));

    EXPECT_TRUE(ViewInstallationNotes(*installer_, {"notes.txt", "Read me first."}));
    const std::vector<std::string> opened = Opened(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(target), "keep me");
    EXPECT_EQ(opened[0].rfind(InSandbox("bin/notes-"), 0), 0u) << opened[0];
    EXPECT_EQ(opened[0].substr(opened[0].size() - 4), ".txt");
    EXPECT_EQ(testsupport::ReadFile(opened[0]), "Read me first.");

    // A free name is used as it is.
    EXPECT_TRUE(ViewInstallationNotes(*installer_, {"more.txt", "More."}));
    EXPECT_EQ(Opened(2).at(1), InSandbox("bin/more.txt"));
}

TEST_F(WizardTest, WebAddressesOpenWithoutCredentials)
{
    EXPECT_TRUE(ViewInstallationNotes(*installer_, {"http://user:secret@notes.example.org/n.html", ""}));
    EXPECT_EQ(Opened(1), std::vector<std::string>{"http://notes.example.org/n.html"});
    EXPECT_FALSE(ViewInstallationNotes(*installer_, {"../escape.txt", "x"}));
}

TEST_F(WizardTest, HelpOpensThePageOfTheCurrentStepAndTheHiddenShortcutTheLogFolder)
{
    Show(P::Intro);
    Show(P::FTP_Account);
    Click(&Wizard(), wxID_HELP);
    HelpUrlContext context;
    context.remote = EngineTestAccess::Settings(*installer_).remote;
    context.locale = installer_->LocalisedFiles().CurrentLocale();
    EXPECT_EQ(Opened(1), std::vector<std::string>{description_.HelpUrl(6, context).ToStdString()});

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetControlDown(true);
    click.SetShiftDown(true);
    click.SetEventObject(&Wizard());
    Wizard().GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(Opened(2).at(1), installer_->DriverFolder() + "../");
}

TEST_F(WizardTest, HelpWithoutABrowserSaysSoAndGivesTheAddress)
{
    Show(P::Intro);
    HelpUrlContext context;
    context.remote = EngineTestAccess::Settings(*installer_).remote;
    context.locale = installer_->LocalisedFiles().CurrentLocale();
    const wxString address = description_.HelpUrl(1, context);
    for (const char* opener : {"/bin/false", "/nonexistent/opener"}) {  // it fails, or cannot be started
        wxSetEnv("TARNWICK_OPENER", opener);
        ModalScript script;
        Click(&Wizard(), wxID_HELP);
        EXPECT_TRUE(guitest::Until([&] { return !script.Messages().empty(); }, 10000, guitest::Turn::Events))
            << opener;
        if (script.Messages().empty()) continue;
        EXPECT_EQ(script.Messages()[0].text, "No web browser could be started to show the help page.\n\nPlease "
                                             "open this address in a web browser:\n" + address)
            << opener;
    }
}
