// The FTP account page driven through its fields and the wizard's Next button against a real
// vsftpd on loopback (and the scripted server for a refused passive mode): validation before
// any FTP command, a refused login, the server test with its work folder, the clash question,
// the removal after changed details, and the package folder dialog behind Change.
#include "GuiTestSupport.h"
#include "LocationTestSupport.h"

#include "engine/base/CEngineEvent.h"
#include "engine/remote/FtpAccountRules.h"
#include "ftp/FTPErrorMessage.h"
#include "support/FtpDaemon.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestCertificates.h"
#include "LayoutCheck.h"
#include "wizard/Package_Folder_Dialog.h"
#include "wizard/Upload_Mode_Dialog.h"
#include "wizard/WizardPage_FTP_Account.h"
#include "wizard/Wizard_Panel_FTP_Account.h"
#include "support/EngineTestAccess.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

using guitest::ModalScript;
using guitest::Until;
using P = WizardPageId;
using Panel = Wizard_Panel_FTP_Account;

namespace {

// The fixture drives the FTP account page of the wizard and owns a vsftpd instance that each test
// starts as it needs.
class FtpAccountPageTest : public guitest::LocationPagesTest {
protected:
    // The page is looked up and cast, and the result is used unchecked, so the wizard must contain
    // the FTP account page.
    WizardPage_FTP_Account& Page() { return *dynamic_cast<WizardPage_FTP_Account*>(Wizard().Page(P::FTP_Account)); }
    Panel& Fields() { return *Page().Panel(); }

    void Fill(const std::string& host, int port, const std::string& user, const std::string& password,
              const std::string& folder)
    {
        guitest::Type(&Fields(), Panel::ID_HOST, host);
        guitest::Type(&Fields(), Panel::ID_PORT, wxString::Format("%d", port));
        guitest::Type(&Fields(), Panel::ID_USER, user);
        guitest::Type(&Fields(), Panel::ID_PASSWORD, password);
        guitest::Type(&Fields(), Panel::ID_FOLDER, folder);
    }
    void FillDaemon(const std::string& password, const std::string& folder = "www")
    {
        // The login folder is the read-only chroot; the account's own folder is below it.
        Fill(ftp_.Host(), ftp_.Port(), ftp_.User(), password, ftp_.LoginFolder() + "/" + folder);
    }
    // wxID_FORWARD is the wizard's Next button.
    void Next() { guitest::Click(&Wizard(), wxID_FORWARD); }
    // The page is idle again: Next enabled and the fields editable.
    bool Idle() { return Wizard().NextButton()->IsEnabled() && Fields().FolderField()->IsEditable(); }
    // Next, then wait until the wizard has moved on to the web server page.
    ::testing::AssertionResult NextMovesOn()
    {
        Next();
        // Moved on, or back to the idle page after a message.
        Until([&] { return Current() == P::HTTP || Idle(); }, 90000);
        if (Current() == P::HTTP) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "still on the page; footer: " << Fields().Status().utf8_str().data();
    }
    std::vector<std::string> WorkFolders()
    {
        std::vector<std::string> found;
        const std::string base = ftp_.AccountFolder() + "/www/tarnwick-sample";
        if (!std::filesystem::is_directory(base)) return found;
        // rfind with a start position of 0 only matches at the front, so this is a prefix test on
        // the folder name.
        for (const auto& entry : std::filesystem::directory_iterator(base))
            if (entry.path().filename().string().rfind("krw-work-dir-", 0) == 0) found.push_back(entry.path().string());
        return found;
    }

    testsupport::FtpDaemon ftp_;
};

}  // namespace

TEST_F(FtpAccountPageTest, RefusedEntriesAreExplainedBeforeAnyFtpCommand)
{
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    Wizard().Show();
    Show(P::FTP_Account);
    // The messages are the core's (its own test names them); the page shows them and puts the
    // keyboard into the field at fault.
    struct Case {
        // The port is a string so that values that are not numbers, such as "21x", can be typed.
        std::string user, host, port, folder;
        int field;
    } cases[] = {
        {"", "127.0.0.1", "21", "www", Panel::ID_USER},
        {"anonymous", "", "21", "www", Panel::ID_HOST},
        {"anonymous", "127.0.0.1", "0", "www", Panel::ID_PORT},
        {"anonymous", "127.0.0.1", "21x", "www", Panel::ID_PORT},
        {"anonymous", "127.0.0.1", "21", "/public_html", Panel::ID_FOLDER},
        {"anonymous", "127.0.0.1", "21", "c:\\www", Panel::ID_FOLDER},
        {"anonymous", "127.0.0.1", "21", "www/../../etc", Panel::ID_FOLDER},
        {"anonymous", "127.0.0.1", "21", "w\x01ww", Panel::ID_FOLDER},
    };
    for (const Case& c : cases) {
        // A fresh script for each case means only that case's message is counted.
        ModalScript script;
        guitest::Type(&Fields(), Panel::ID_HOST, c.host);
        guitest::Type(&Fields(), Panel::ID_PORT, c.port);
        guitest::Type(&Fields(), Panel::ID_USER, c.user);
        guitest::Type(&Fields(), Panel::ID_PASSWORD, "secret-word");
        guitest::Type(&Fields(), Panel::ID_FOLDER, c.folder);
        Next();
        // Validation runs at once on Next, so pumping events is enough here and no polling is
        // needed.
        guitest::Pump();
        ASSERT_EQ(script.Messages().size(), 1u) << c.folder;
        EXPECT_EQ(script.Messages()[0].text,
                  ftpaccount::Check(c.host, c.port, c.user, c.folder).message) << c.folder;
        EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample");
        EXPECT_TRUE(script.Messages()[0].style & wxICON_EXCLAMATION);
        EXPECT_EQ(Current(), P::FTP_Account);
        EXPECT_FALSE(Page().CheckPassed());
        wxWindow* focus = wxWindow::FindFocus();
        EXPECT_EQ(focus ? focus->GetId() : -1, c.field) << c.folder << " " << c.port;
        // What was typed stays, a port that is none included.
        EXPECT_EQ(Fields().PortText(), c.port);
    }
    // No case may open a connection, so every refusal happens before any FTP command.
    EXPECT_EQ(ftp_.Connections(), 0) << "a refused entry reached the server";
}

TEST_F(FtpAccountPageTest, RefusedLoginShowsItsMessageAndChangesNothing)
{
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    Show(P::FTP_Account);
    ModalScript script;
    // The daemon takes anonymous logins only: any other account is refused as a wrong password is.
    Fill(ftp_.Host(), ftp_.Port(), "tester", "wrong-secret", "www");
    Next();
    ASSERT_TRUE(Until([&] { return !script.Messages().empty(); })) << Fields().Status();
    EXPECT_EQ(script.Messages()[0].text,
              FTPErrorMessage(67) + "\n\nPlease check settings then click Next to try again.");
    EXPECT_TRUE(Until([&] { return Idle(); }));
    EXPECT_EQ(Current(), P::FTP_Account);
    EXPECT_EQ(Fields().Status(), "Click Next to continue, or Cancel to exit this program.");
    // The server's tree stays empty after the refused login.
    EXPECT_TRUE(testsupport::ReadTree(ftp_.AccountFolder()).empty()) << "the server was changed";
    EXPECT_EQ(LogText().find("wrong-secret"), std::string::npos) << "the password was logged";
}

TEST_F(FtpAccountPageTest, PassingTestMovesOnAndChangedDetailsRemoveWhatItMade)
{
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    Show(P::FTP_Account);
    {
        ModalScript script;  // no message may appear
        // The backslash is taken as a folder separator: the stored folder becomes "pub/www/site/",
        // with a trailing slash added.
        FillDaemon(ftp_.Password(), "www\\site");
        const bool moved_on = NextMovesOn();
        // Messages are reported before the ASSERT so that a failure shows why the page did not
        // move on.
        for (const auto& message : script.Messages()) ADD_FAILURE() << message.text;
        ASSERT_TRUE(moved_on);
    }
    // The daemon offers no TLS: the page and the log say that the password travels unencrypted.
    EXPECT_TRUE(Fields().EncryptionWarning().Contains("the password and the files travel unencrypted"))
        << Fields().EncryptionWarning();
    EXPECT_NE(LogText().find("FTP server test: plain FTP (no TLS); the password travels unencrypted"),
              std::string::npos);
    const engine_settings& settings = EngineTestAccess::Settings(*installer_);
    EXPECT_EQ(settings.ftp_dir, "pub/www/site/");
    EXPECT_EQ(settings.ftp_port, ftp_.Port());
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).network_checked);
    const std::string first_work = ftp_.AccountFolder() + "/www/site/tarnwick-sample/" +
                                   settings.work_dir_name.ToStdString();
    EXPECT_TRUE(std::filesystem::exists(first_work + "/" + description_.ping_script().name.ToStdString()))
        << first_work;

    // Back and Next with nothing changed moves on at once.
    guitest::Click(&Wizard(), wxID_BACKWARD);
    ASSERT_EQ(Current(), P::FTP_Account);
    // The zero-connection check below expects MarkLog to start a fresh count, since the earlier
    // server test did connect.
    ftp_.MarkLog();
    Next();
    guitest::Pump();
    EXPECT_EQ(Current(), P::HTTP);
    EXPECT_EQ(ftp_.Connections(), 0);

    // A new password: the earlier work folder goes, the whole test runs again.
    guitest::Click(&Wizard(), wxID_BACKWARD);
    guitest::Type(&Fields(), Panel::ID_PASSWORD, "another-secret");
    ftp_.MarkLog();
    ASSERT_TRUE(NextMovesOn());
    const std::vector<std::string> commands = ftp_.Commands();
    // This finds an RMD of a folder whose name contains krw-work-dir-, which is the earlier work
    // folder being removed.
    const auto removed = std::find_if(commands.begin(), commands.end(),
                                      [](const std::string& c) { return c.rfind("RMD ", 0) == 0 && c.find("krw-work-dir-") != std::string::npos; });
    EXPECT_NE(removed, commands.end()) << "the earlier work folder was not removed";
    // A work folder under the current work_dir_name exists again after the rerun.
    EXPECT_TRUE(std::filesystem::exists(ftp_.AccountFolder() + "/www/site/tarnwick-sample/" +
                                        EngineTestAccess::Settings(*installer_).work_dir_name.ToStdString()));

    const std::string log = LogText();
    // The details logged give the host, port and folder but no password.
    EXPECT_NE(log.find("New FTP details: ftp://127.0.0.1:" + std::to_string(ftp_.Port()) + "/pub/www/site/\n"),
              std::string::npos);
    for (const std::string& secret : {ftp_.Password(), std::string("another-secret")})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the password was logged";
}

TEST_F(FtpAccountPageTest, FolderInUseAsksAndNoStaysOnThePage)
{
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    // An existing index.php makes tarnwick-sample a folder already in use on the server.
    testsupport::WriteFile(ftp_.AccountFolder() + "/www/tarnwick-sample/index.php", "<?php");
    // Made here as root: the account may write into them as into its own.
    for (const char* made : {"/www", "/www/tarnwick-sample"})
        std::filesystem::permissions(ftp_.AccountFolder() + made, std::filesystem::perms::all);
    Show(P::FTP_Account);
    {
        // Answering No keeps the wizard on the page, leaves the clash unaccepted and makes the
        // page idle again.
        ModalScript script({wxID_NO});
        FillDaemon(ftp_.Password());
        Next();
        ASSERT_TRUE(Until([&] { return !script.Messages().empty() && Idle(); }));
        EXPECT_EQ(script.Messages()[0].text,
                  "The folder 'tarnwick-sample' already exists on the server.\nOverwrite the previous installation?");
        EXPECT_TRUE(script.Messages()[0].style & wxYES_NO);
        EXPECT_EQ(Current(), P::FTP_Account);
        EXPECT_FALSE(Page().CheckPassed());
        EXPECT_FALSE(EngineTestAccess::Progress(*installer_).clash_accepted);
    }
    // The same question is asked again on the next Next and answered Yes; any further message is a
    // failure.
    ModalScript script({wxID_YES});
    const bool moved_on = NextMovesOn();
    ASSERT_GE(script.Messages().size(), 1u);
    for (size_t i = 1; i < script.Messages().size(); ++i) ADD_FAILURE() << script.Messages()[i].text;
    ASSERT_TRUE(moved_on);
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).clash_accepted);
    // Only one work folder is left after the accepted run.
    EXPECT_EQ(WorkFolders().size(), 1u);
}

// The worker leaves the live settings alone: the web address its search found reaches them
// through the page, and only while the page still waits for the search.
TEST_F(FtpAccountPageTest, FoundWebAddressIsTakenOnlyWhileThePageWaits)
{
    // No server is started here; the settings are set directly and http_url is cleared so that
    // only the reported address can fill it.
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    settings.ftp_host = "127.0.0.1";
    settings.ftp_user = "shop";
    settings.ftp_dir = "www/";
    settings.http_url = "";
    Show(P::FTP_Account);
    EngineTestAccess::Progress(*installer_).network_checked = true;  // the capability tests have passed
    // The lambda queues engine events the way the worker reports back; wxQueueEvent takes
    // ownership of the heap event.
    auto report = [&](int id, int code, const wxString& text) {
        auto* event = new CEngineEvent(EVT_ENGINE_REPORT, id);
        event->code = code;
        event->text = text;
        wxQueueEvent(&Page(), event);
    };
    // A found address followed by a test result, while the page is waiting, moves the wizard on
    // and stores the address.
    report(ENGINE_EVENT_WEB_ADDRESS_FOUND, 0, "http://www.example.org/www/");
    report(ENGINE_EVENT_TEST_RESULT, 1, wxString());
    ASSERT_TRUE(Until([&] { return Current() == P::HTTP; }, 10000));
    EXPECT_EQ(settings.http_url, "http://www.example.org/www/");
    EXPECT_TRUE(Wizard().WebAddressFound());
    EXPECT_NE(LogText().find("HTTP settings detection callback - success.\n"), std::string::npos);

    // A late search of a page left behind changes nothing.
    report(ENGINE_EVENT_WEB_ADDRESS_FOUND, 0, "http://late.example.org/");
    report(ENGINE_EVENT_TEST_RESULT, 1, wxString());
    guitest::Pump();
    EXPECT_EQ(Current(), P::HTTP);
    EXPECT_EQ(settings.http_url, "http://www.example.org/www/");
}

TEST_F(FtpAccountPageTest, RefusedPassiveModeStillPasses)
{
    testsupport::ScriptedFtpServer scripted;
    // The "no-pasv" option makes the scripted server refuse passive mode; the test still passes,
    // and the log shows the mode switch.
    ASSERT_TRUE(scripted.Start(InSandbox("scripted"), {"no-pasv"})) << scripted.Error();
    Show(P::FTP_Account);
    ModalScript script;
    Fill("127.0.0.1", scripted.Port(), scripted.User(), scripted.Password(), "www");
    ASSERT_TRUE(NextMovesOn());
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_TRUE(std::filesystem::is_directory(scripted.RootFolder() + "/www/tarnwick-sample"));
    EXPECT_NE(LogText().find("Switching mode"), std::string::npos);
    EXPECT_EQ(LogText().find(scripted.Password()), std::string::npos);
}

// Advanced chooses how the files reach the server: the choice goes into the installation's
// settings and the log; Cancel keeps the mode.
TEST_F(FtpAccountPageTest, AdvancedChoosesTheUploadMode)
{
    Show(P::FTP_Account);
    ASSERT_EQ(EngineTestAccess::Settings(*installer_).upload_mode, UploadMode::Auto);
    // The answer builds a handler that picks a mode in the upload mode dialog, checks its layout
    // while it is shown, and presses the given button.
    auto answer = [](UploadMode mode, int button) {
        return [mode, button](wxDialog* dialog) {
            auto* box = dynamic_cast<Upload_Mode_Dialog*>(dialog);
            EXPECT_NE(box, nullptr);
            if (!box) return static_cast<int>(wxID_CANCEL);
            guitest::DriveWhenShown(box, [box, mode, button] {
                guitest::ExpectCleanLayout(box, "upload mode dialog");
                box->Choose(mode);
                guitest::Click(box, button);
            });
            return static_cast<int>(wxID_NONE);
        };
    };
    {
        ModalScript script({}, answer(UploadMode::Files, Upload_Mode_Dialog::ID_OK));
        guitest::Click(&Fields(), Panel::ID_ADVANCED);
    }
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).upload_mode, UploadMode::Files);
    EXPECT_NE(LogText().find("Upload mode chosen: files\n"), std::string::npos);
    {
        ModalScript script({}, answer(UploadMode::Archive, Upload_Mode_Dialog::ID_CANCEL));
        // Archive is picked but Cancel is pressed, so the stored mode stays Files.
        guitest::Click(&Fields(), Panel::ID_ADVANCED);
    }
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).upload_mode, UploadMode::Files);
}

TEST_F(FtpAccountPageTest, ChangeEditsThePackageFolderName)
{
    Show(P::FTP_Account);
    EXPECT_TRUE(Fields().ChangeButton()->IsShown());
    EXPECT_EQ(Fields().InfoText()->GetLabel(), "This installer will create an install folder called 'tarnwick-sample'");
    EXPECT_EQ(Fields().FolderLabel()->GetLabel(), "Create install folder &in:");

    // Each name is tried with OK until the dialog closes; if every name is refused, Cancel ends
    // the dialog.
    auto answer = [](std::vector<wxString> typed) {
        return [typed](wxDialog* dialog) {
            auto* box = dynamic_cast<Package_Folder_Dialog*>(dialog);
            EXPECT_NE(box, nullptr);
            if (!box) return static_cast<int>(wxID_CANCEL);
            guitest::DriveWhenShown(box, [box, typed] {
                for (const wxString& name : typed) {
                    box->NameField()->SetValue(name);
                    guitest::Click(box, Package_Folder_Dialog::ID_OK);
                    // A dialog that is no longer modal has accepted the name, so no further names
                    // are tried.
                    if (!box->IsModal()) return;
                }
                guitest::Click(box, Package_Folder_Dialog::ID_CANCEL);
            });
            return static_cast<int>(wxID_NONE);
        };
    };
    {
        // "my folder" with a space is refused with one Validation Error, and " /my_folder/ " is
        // accepted as "my_folder" with the blanks and slashes cut.
        ModalScript script({}, answer({"my folder", " /my_folder/ "}));
        guitest::Click(&Fields(), Panel::ID_CHANGE);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].caption, "Validation Error");
        EXPECT_EQ(script.Messages()[0].text, "Please enter a valid name for the package folder.\nThe name can be "
                                             "empty or a short string like 'my_folder'.");
    }
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).package_folder_name, "my_folder");
    EXPECT_EQ(Fields().InfoText()->GetLabel(), "This installer will create an install folder called 'my_folder'");
    EXPECT_NE(LogText().find("Package Folder Name: my_folder\n"), std::string::npos);
    {
        // An empty name is accepted, which switches the page to uploading straight into the folder
        // typed.
        ModalScript script({}, answer({""}));
        guitest::Click(&Fields(), Panel::ID_CHANGE);
    }
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).package_folder_name, "");
    EXPECT_EQ(Fields().FolderLabel()->GetLabel(), "Upload files &into folder:");
    EXPECT_EQ(Fields().InfoText()->GetLabel(),
              "This installer will upload files and folders to the location specified below.");
    EXPECT_TRUE(Fields().ChangeButton()->IsShown()) << "the package has a default name and allows the change";
}

// A server whose certificate does not verify: the page shows the certificate and asks; No stays
// on the page with nothing sent, Yes pins exactly that certificate and the test goes on over TLS.
TEST_F(FtpAccountPageTest, UnverifiedCertificateIsAskedAboutAndYesPinsIt)
{
    testsupport::TestCertificates certificates;
    std::string error;
    ASSERT_TRUE(certificates.Make(InSandbox("certificates"), &error)) << error;
    ftp_.UseTls(certificates.selfSigned.certificate, certificates.selfSigned.key, false);
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    Show(P::FTP_Account);
    {
        // No leaves the page idle with nothing pinned and no USER command sent, so no login
        // details go to a server that is not trusted.
        ModalScript script({wxID_NO});
        FillDaemon(ftp_.Password());
        Next();
        ASSERT_TRUE(Until([&] { return !script.Messages().empty() && Idle(); }));
        ASSERT_EQ(script.Messages().size(), 1u);
        const wxString& question = script.Messages()[0].text;
        for (const wxString& part : {wxString("Subject: "), wxString("CN=127.0.0.1"), wxString("Issuer: "),
                                     wxString("Valid from: "), wxString("Valid until: "),
                                     wxString("SHA-256 fingerprint: " + certificates.selfSigned.fingerprint),
                                     wxString("Problem: self"),
                                     wxString("Trust exactly this certificate for this installation?")})
            EXPECT_TRUE(question.Contains(part)) << part << "\n" << question;
        EXPECT_TRUE(script.Messages()[0].style & wxYES_NO);
        EXPECT_EQ(Current(), P::FTP_Account);
        EXPECT_TRUE(EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint.empty());
        const std::vector<std::string> commands = ftp_.Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER anonymous"), 0) << "sent to an untrusted server";
    }
    {
        ModalScript script({wxID_YES});
        // Nothing was pinned after No, so the question comes again; Yes is its one message, and
        // the test then moves on.
        const bool moved_on = NextMovesOn();
        ASSERT_EQ(script.Messages().size(), 1u);
        ASSERT_TRUE(moved_on);
    }
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls_fingerprint,
              wxString(certificates.selfSigned.fingerprint));
    // Pinning the certificate makes TLS required, and the unencrypted-password warning disappears.
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).ftp_tls, FTP_TLS_REQUIRED);
    EXPECT_TRUE(Fields().EncryptionWarning().empty());
    const std::vector<std::string> commands = ftp_.Commands();
    // AUTH TLS appears once per connection, so every connection after the pin used TLS.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTH TLS"), ftp_.Connections());

    EXPECT_EQ(LogText().find(ftp_.Password()), std::string::npos);
}
