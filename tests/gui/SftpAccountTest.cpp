// The FTP account page and the folder browser over SFTP against a real OpenSSH server on loopback
// (tests/support/SshDaemon.h): the protocol choice with the port and the SSH login fields that
// follow it, the server's host key asked about (No stays, Yes trusts exactly that key), a changed
// key refused, the browser listing and making folders, and a key file with its passphrase taken
// from the page. No password or passphrase reaches the log or a message.
#include "GuiTestSupport.h"
#include "LocationTestSupport.h"

#include "ftp/SshSettings.h"
#include "gui/CFTPBrowserDlg.h"
#include "gui/CFTPBrowserNewDlg.h"
#include "support/EngineTestAccess.h"
#include "support/SshDaemon.h"
#include "wizard/WizardPage_FTP_Account.h"
#include "wizard/Wizard_Panel_FTP_Account.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using guitest::ModalScript;
using guitest::Until;
using P = WizardPageId;
using Panel = Wizard_Panel_FTP_Account;

namespace {

class SftpAccountTest : public guitest::LocationPagesTest {
protected:
    void SetUp() override
    {
        LocationPagesTest::SetUp();
        // The test's own known_hosts: the user's is never read, and it starts empty.
        testsupport::WriteFile(KnownHosts(), "");
        SshSettings ssh;
        ssh.knownHostsFile = wxString::FromUTF8(KnownHosts());
        SetSshSettings(ssh);
    }
    void TearDown() override
    {
        LocationPagesTest::TearDown();
        ssh_.Stop();
        SetSshSettings(SshSettings());
    }
    ::testing::AssertionResult StartSsh()
    {
        if (ssh_.Start(InSandbox("ssh"))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << ssh_.Error();
    }
    std::string KnownHosts() const { return InSandbox("known_hosts"); }

    WizardPage_FTP_Account& Page() { return *dynamic_cast<WizardPage_FTP_Account*>(Wizard().Page(P::FTP_Account)); }
    Panel& Fields() { return *Page().Panel(); }
    wxWindow* Control(int id) { return Fields().FindWindow(id); }
    // As the user picks it in the list: the choice's own event.
    void Choose(FtpProtocol protocol)
    {
        auto* list = dynamic_cast<wxChoice*>(Control(Panel::ID_PROTOCOL));
        ASSERT_NE(list, nullptr);
        const int index = list->FindString(protocol == FtpProtocol::Sftp ? "SFTP (SSH)" : "FTP");
        ASSERT_NE(index, wxNOT_FOUND);
        list->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, Panel::ID_PROTOCOL);
        event.SetInt(index);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    }
    void FillSsh(const std::string& password, const std::string& folder)
    {
        Choose(FtpProtocol::Sftp);
        guitest::Type(&Fields(), Panel::ID_HOST, ssh_.Host());
        guitest::Type(&Fields(), Panel::ID_PORT, wxString::Format("%d", ssh_.Port()));
        guitest::Type(&Fields(), Panel::ID_USER, ssh_.User());
        guitest::Type(&Fields(), Panel::ID_PASSWORD, password);
        guitest::Type(&Fields(), Panel::ID_FOLDER, folder);
    }
    bool Idle() { return Wizard().NextButton()->IsEnabled() && Fields().FolderField()->IsEditable(); }
    FTPBrowserAccount BrowserAccount() const
    {
        FTPBrowserAccount account;
        account.protocol = FtpProtocol::Sftp;
        account.host = ssh_.Host();
        account.port = ssh_.Port();
        account.user = ssh_.User();
        account.password = wxString::FromUTF8(ssh_.Password());
        return account;
    }
    void ExpectNoSecretLogged(const std::vector<std::string>& secrets)
    {
        const std::string log = LogText();
        for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
    }

    testsupport::SshDaemon ssh_;
};

}  // namespace

// The port follows the protocol only while it holds the other protocol's default or nothing;
// the SSH login fields are shown for SFTP only, the passphrase usable only with a key file; what was
// chosen reaches the engine's settings when the page is left.
TEST_F(SftpAccountTest, ProtocolChoiceLeadsThePortAndTheSshLogin)
{
    Show(P::FTP_Account);
    struct Case {
        FtpProtocol from, to;
        const char* port;
        const char* expected;
    } cases[] = {
        {FtpProtocol::Ftp, FtpProtocol::Sftp, "21", "22"},   {FtpProtocol::Sftp, FtpProtocol::Ftp, "22", "21"},
        {FtpProtocol::Ftp, FtpProtocol::Sftp, "", "22"},     {FtpProtocol::Sftp, FtpProtocol::Ftp, "", "21"},
        {FtpProtocol::Ftp, FtpProtocol::Sftp, "2121", "2121"}, {FtpProtocol::Sftp, FtpProtocol::Ftp, "2222", "2222"},
    };
    for (const Case& c : cases) {
        Choose(c.from);
        guitest::Type(&Fields(), Panel::ID_PORT, c.port);
        Choose(c.to);
        EXPECT_EQ(Fields().PortText(), c.expected) << "port '" << c.port << "'";
    }

    const int ssh_login[] = {Panel::ID_KEY_FILE, Panel::ID_CHOOSE_KEY, Panel::ID_PASSPHRASE, Panel::ID_AGENT};
    Choose(FtpProtocol::Ftp);
    for (int id : ssh_login) EXPECT_FALSE(Control(id)->IsShown()) << id;
    Choose(FtpProtocol::Sftp);
    for (int id : ssh_login) EXPECT_TRUE(Control(id)->IsShown()) << id;
    for (int id : {Panel::ID_KEY_FILE, Panel::ID_CHOOSE_KEY, Panel::ID_AGENT}) EXPECT_TRUE(Control(id)->IsEnabled()) << id;
    EXPECT_FALSE(Control(Panel::ID_PASSPHRASE)->IsEnabled()) << "a passphrase without a key file";
    guitest::Type(&Fields(), Panel::ID_KEY_FILE, "/home/shop/.ssh/id_ed25519");
    EXPECT_TRUE(Control(Panel::ID_PASSPHRASE)->IsEnabled());
    guitest::Type(&Fields(), Panel::ID_PASSPHRASE, "key-passphrase");
    dynamic_cast<wxCheckBox*>(Control(Panel::ID_AGENT))->SetValue(true);
    guitest::Type(&Fields(), Panel::ID_HOST, "sftp.example.org");

    guitest::Click(&Wizard(), wxID_BACKWARD);
    const engine_settings& settings = EngineTestAccess::Settings(*installer_);
    EXPECT_EQ(settings.ftp_protocol, FtpProtocol::Sftp);
    EXPECT_EQ(settings.ftp_port, 2222);
    EXPECT_EQ(settings.ssh_key_file, "/home/shop/.ssh/id_ed25519");
    EXPECT_EQ(settings.ssh_passphrase, "key-passphrase");
    EXPECT_TRUE(settings.ssh_agent);
    EXPECT_NE(LogText().find("New FTP details: sftp://sftp.example.org:2222/"), std::string::npos);
    ExpectNoSecretLogged({"key-passphrase"});

    // Shown again, the page holds what was chosen; back to FTP, the SSH login is not kept.
    guitest::Click(&Wizard(), wxID_FORWARD);
    ASSERT_EQ(Current(), P::FTP_Account);
    EXPECT_EQ(Fields().Protocol(), FtpProtocol::Sftp);
    EXPECT_EQ(Fields().Passphrase(), "key-passphrase");
    Choose(FtpProtocol::Ftp);
    guitest::Click(&Wizard(), wxID_BACKWARD);
    EXPECT_EQ(settings.ftp_protocol, FtpProtocol::Ftp);
    EXPECT_EQ(settings.ssh_key_file, "");
    EXPECT_EQ(settings.ssh_passphrase, "");
    EXPECT_FALSE(settings.ssh_agent);
}

// An unknown host key is asked about with its type and fingerprint: No stays on the page with
// nothing trusted, Yes trusts exactly that key and the server test passes over SFTP.
TEST_F(SftpAccountTest, ServerTestAsksAboutTheHostKeyAndPassesOnceTrusted)
{
    ASSERT_TRUE(StartSsh());
    Show(P::FTP_Account);
    {
        ModalScript script({wxID_NO});
        FillSsh(ssh_.Password(), "www");
        guitest::Click(&Wizard(), wxID_FORWARD);
        ASSERT_TRUE(Until([&] { return !script.Messages().empty() && Idle(); }, 90000)) << Fields().Status();
        ASSERT_EQ(script.Messages().size(), 1u) << script.Messages()[0].text;
        const wxString& question = script.Messages()[0].text;
        EXPECT_TRUE(question.Contains(ssh_.HostKeyFingerprint())) << question;
        EXPECT_TRUE(question.Contains("ssh-ed25519")) << question;
        EXPECT_TRUE(script.Messages()[0].style & wxYES_NO);
        EXPECT_TRUE(script.Messages()[0].style & wxICON_WARNING);
        EXPECT_EQ(Current(), P::FTP_Account);
        EXPECT_TRUE(EngineTestAccess::Settings(*installer_).sftp_host_key.empty());
        EXPECT_FALSE(fs::exists(ssh_.AccountFolder() + "/www")) << "the server was changed";
    }
    ModalScript script({wxID_YES});
    guitest::Click(&Wizard(), wxID_FORWARD);
    // Moved on, or back on the idle page after a message that asked nothing.
    const auto failed = [&] {
        for (const auto& message : script.Messages())
            if (!(message.style & wxYES_NO)) return true;
        return false;
    };
    Until([&] { return Current() == P::HTTP || (Idle() && failed()); }, 120000);
    for (size_t i = 1; i < script.Messages().size(); ++i) ADD_FAILURE() << script.Messages()[i].text;
    ASSERT_EQ(Current(), P::HTTP) << Fields().Status();
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).sftp_host_key, wxString(ssh_.HostKeyFingerprint()));
    EXPECT_TRUE(fs::is_directory(ssh_.AccountFolder() + "/www/tarnwick-sample"));
    ExpectNoSecretLogged({ssh_.Password()});
}

// The browser over SFTP: No to the unknown key ends it; Yes trusts the key, the tree is filled
// from the server's folders and a new folder is made there.
TEST_F(SftpAccountTest, BrowserAsksAboutTheHostKeyThenListsAndMakesFolders)
{
    ASSERT_TRUE(StartSsh());
    fs::create_directories(ssh_.AccountFolder() + "/public_html/app");
    ASSERT_TRUE(ssh_.GiveToAccount("public_html"));
    {
        ModalScript script({wxID_NO});
        CFTPBrowserDlg browser(nullptr, &installer_->Log(), BrowserAccount(), "/", "Tarnwick Sample");
        ASSERT_TRUE(Until([&] { return !script.Messages().empty(); }, 60000));
        EXPECT_TRUE(script.Messages()[0].text.Contains(ssh_.HostKeyFingerprint())) << script.Messages()[0].text;
        EXPECT_TRUE(script.Messages()[0].style & wxYES_NO);
        EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample");
        EXPECT_EQ(browser.GetReturnCode(), wxID_CANCEL);
        EXPECT_FALSE(browser.Connected());
    }

    ModalScript script({wxID_YES}, [](wxDialog* dialog) {
        auto* box = dynamic_cast<CFTPBrowserNewDlg*>(dialog);
        EXPECT_NE(box, nullptr);
        if (!box) return static_cast<int>(wxID_CANCEL);
        guitest::DriveWhenShown(box, [box] {
            box->NameField()->SetValue("made over sftp");
            guitest::Click(box, CFTPBrowserNewDlg::ID_OK);
        });
        return static_cast<int>(wxID_NONE);
    });
    CFTPBrowserDlg browser(nullptr, &installer_->Log(), BrowserAccount(), "/", "Tarnwick Sample");
    wxTreeCtrl* tree = browser.Tree();
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(Until([&] { return browser.IsListed(root); }, 60000)) << browser.Status();
    EXPECT_EQ(browser.HostKeyPin(), wxString(ssh_.HostKeyFingerprint()));
    // The tree starts at the login's folder, as the installation's folder is taken from it.
    EXPECT_EQ(guitest::BrowserChildren(browser, root), (std::set<wxString>{"public_html"}));
    const wxTreeItemId public_html = browser.FindChild(root, "public_html");
    ASSERT_TRUE(public_html.IsOk());
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, tree, public_html);
    tree->GetEventHandler()->ProcessEvent(activated);
    ASSERT_TRUE(Until([&] { return browser.IsListed(public_html); }));
    EXPECT_EQ(guitest::BrowserChildren(browser, public_html), (std::set<wxString>{"app"}));
    tree->SelectItem(public_html);
    browser.MakeNewFolder();
    ASSERT_TRUE(Until([&] { return browser.FindChild(public_html, "made over sftp").IsOk(); }));
    EXPECT_TRUE(fs::is_directory(ssh_.AccountFolder() + "/public_html/made over sftp"));
    browser.Finish(true);
    EXPECT_EQ(browser.ResultPath(), "/public_html");
    ASSERT_EQ(script.Messages().size(), 1u) << "only the host key question";
    ExpectNoSecretLogged({ssh_.Password()});
}

// A key that differs from the one known_hosts lists is refused with the warning, not asked about.
TEST_F(SftpAccountTest, BrowserRefusesAChangedHostKey)
{
    ASSERT_TRUE(StartSsh());
    const std::string stranger = InSandbox("stranger");
    ASSERT_EQ(ssh_.MakeStrangerKey(stranger), "");
    // The stranger's public key ("ssh-ed25519 AAAA... comment") listed as the server's.
    testsupport::WriteFile(KnownHosts(), "[127.0.0.1]:" + std::to_string(ssh_.Port()) + " " +
                                             testsupport::ReadFile(stranger + ".pub"));
    ModalScript script({wxID_YES});
    CFTPBrowserDlg browser(nullptr, &installer_->Log(), BrowserAccount(), "/", "Tarnwick Sample");
    ASSERT_TRUE(Until([&] { return !script.Messages().empty(); }, 60000));
    ASSERT_EQ(script.Messages().size(), 1u);
    const wxString& warning = script.Messages()[0].text;
    EXPECT_TRUE(warning.Lower().Contains("someone may be intercepting the connection")) << warning;
    EXPECT_TRUE(warning.Contains(ssh_.HostKeyFingerprint())) << warning;
    EXPECT_FALSE(script.Messages()[0].style & wxYES_NO);
    EXPECT_EQ(browser.GetReturnCode(), wxID_CANCEL);
    EXPECT_TRUE(browser.HostKeyPin().empty());
    EXPECT_NE(LogText().find("SFTP host key changed: ssh-ed25519 " + ssh_.HostKeyFingerprint()), std::string::npos);
}

// Browse on the page logs in with the key file and passphrase typed there (no password), and
// the host key trusted in the browser is not asked about again by the next one.
TEST_F(SftpAccountTest, BrowseFromThePageLogsInWithTheKeyFile)
{
    ASSERT_TRUE(StartSsh());
    const std::string key = InSandbox("client_key");
    ASSERT_EQ(ssh_.AddClientKey(key, "key-pass phrase"), "");
    fs::create_directories(ssh_.AccountFolder() + "/www");
    ASSERT_TRUE(ssh_.GiveToAccount("www"));
    Show(P::FTP_Account);
    FillSsh("", "");
    guitest::Type(&Fields(), Panel::ID_KEY_FILE, key);
    guitest::Type(&Fields(), Panel::ID_PASSPHRASE, "key-pass phrase");
    for (int round = 0; round < 2; ++round) {
        wxTimer poll;
        ModalScript script({wxID_YES}, [&](wxDialog* dialog) {
            auto* browser = dynamic_cast<CFTPBrowserDlg*>(dialog);
            EXPECT_NE(browser, nullptr);
            if (!browser) return static_cast<int>(wxID_CANCEL);
            guitest::FinishBrowserWhen(poll, browser, [browser] {
                const wxTreeItemId root = browser->Tree()->GetRootItem();
                return browser->IsListed(root) ? browser->FindChild(root, "www") : wxTreeItemId();
            });
            return static_cast<int>(wxID_NONE);
        });
        guitest::Click(&Fields(), Panel::ID_BROWSE);
        EXPECT_EQ(Fields().FolderValue(), "www") << "round " << round;
        EXPECT_EQ(script.Messages().size(), round == 0 ? 1u : 0u) << "round " << round;
        Fields().FolderField()->ChangeValue(wxString());
    }
    EXPECT_NE(ssh_.Log().find("Accepted publickey for tarnwick-sftp"), std::string::npos);
    ExpectNoSecretLogged({"key-pass phrase"});
}
