// The FTP folder browser against a real vsftpd on loopback: the tree filled from real listings
// (nested folders, a link to a folder shown, a link to a file left out), the web-root guess, the
// no-access picture, Make New Folder with its name check, and the page's Browse taking the
// chosen folder; a server that cannot be reached asks and ends with Cancel. No password reaches
// the log or a message.
#include "GuiTestSupport.h"
#include "LocationTestSupport.h"

#include "gui/CFTPBrowserDlg.h"
#include "gui/CFTPBrowserNewDlg.h"
#include "gui/FTPBrowserImages.h"
#include "support/ChildProcess.h"
#include "support/FtpDaemon.h"
#include "wizard/WizardPage_FTP_Account.h"
#include "wizard/Wizard_Panel_FTP_Account.h"

#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using guitest::ModalScript;
using guitest::Until;
using P = WizardPageId;

namespace {

// The fixture starts vsftpd in the sandbox and builds a folder tree in the login folder before
// each test.
class FTPBrowserTest : public guitest::LocationPagesTest {
protected:
    void SetUp() override
    {
        LocationPagesTest::SetUp();
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        // The browser starts at the login folder: the daemon's chroot, which holds "pub".
        const std::string pub = LoginFolder();
        // The layout is nested folders, a plain file, a link to a folder, a link to a file, and a
        // folder with no permissions.
        fs::create_directories(pub + "/public_html/app/deep");
        fs::create_directories(pub + "/WWW");
        fs::create_directories(pub + "/locked");
        testsupport::WriteFile(pub + "/readme.txt", "x");
        // The link targets are relative, so they resolve inside the login folder even when the
        // daemon serves it as a chroot.
        fs::create_directory_symlink("public_html/app", pub + "/to-app");
        fs::create_symlink("readme.txt", pub + "/to-file");
        // public_html is opened to all so that Make New Folder can create a folder inside it;
        // locked gets no permissions so that listing it fails.
        fs::permissions(pub + "/public_html", fs::perms::all);
        fs::permissions(pub + "/locked", fs::perms::none);
    }


    // The login folder is the parent of the account folder.
    std::string LoginFolder() const { return fs::path(ftp_.AccountFolder()).parent_path().string(); }

    testsupport::FtpDaemon ftp_;
};

}  // namespace

TEST_F(FTPBrowserTest, ListsNestedFoldersGuessesTheWebRootAndMakesAFolder)
{
    CFTPBrowserDlg browser(nullptr, &installer_->Log(), ftp_.Host(), ftp_.User(), ftp_.Password(), "/", ftp_.Port(),
                           "Tarnwick Sample");
    wxTreeCtrl* tree = browser.Tree();
    const wxTreeItemId root = tree->GetRootItem();
    EXPECT_EQ(tree->GetItemText(root), "127.0.0.1");
    // Listing runs in the background, so the test polls until the root is filled; Status()
    // explains a timeout.
    ASSERT_TRUE(Until([&] { return browser.IsListed(root); })) << browser.Status();
    EXPECT_TRUE(browser.Connected());
    // The plain file readme.txt and the link to a file are left out, while the link to a folder is
    // listed with the link picture.
    EXPECT_EQ(guitest::BrowserChildren(browser, root), (std::set<wxString>{"WWW", "locked", "pub", "public_html", "to-app"}));
    EXPECT_EQ(tree->GetItemImage(browser.FindChild(root, "to-app")), IMAGE_LINK);
    EXPECT_EQ(tree->GetItemImage(browser.FindChild(root, "WWW")), IMAGE_FOLDER);

    const wxTreeItemId public_html = browser.FindChild(root, "public_html");
    EXPECT_EQ(tree->GetSelection(), public_html) << "public_html comes before WWW";
    const wxTreeItemId locked = browser.FindChild(root, "locked");
    EXPECT_TRUE(Until([&] { return tree->GetItemImage(locked) == IMAGE_NO_ACCESS; }));

    // Each folder's subfolders arrive as the user opens it.
    ASSERT_TRUE(Until([&] { return browser.IsListed(public_html); }));
    const wxTreeItemId app = browser.FindChild(public_html, "app");
    ASSERT_TRUE(app.IsOk());
    // The event is sent the way a double-click on the item would send it; the handler starts the
    // listing, and the listing finishes later, hence the Until below.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, tree, app);
    tree->GetEventHandler()->ProcessEvent(activated);
    ASSERT_TRUE(Until([&] { return browser.IsListed(app); }));
    EXPECT_EQ(guitest::BrowserChildren(browser, app), (std::set<wxString>{"deep"}));
    // PathOf builds the absolute path from the root down: root, then public_html, then app, then
    // deep.
    EXPECT_EQ(browser.PathOf(browser.FindChild(app, "deep")), "/public_html/app/deep");

    // Make New Folder below the selected folder: a name with a slash is refused, blanks around go.
    tree->SelectItem(public_html);
    {
        ModalScript script({}, [](wxDialog* dialog) {
            auto* box = dynamic_cast<CFTPBrowserNewDlg*>(dialog);
            EXPECT_NE(box, nullptr);
            // static_cast<int> gives both return statements the same type, so the lambda's return
            // type can be deduced from the enum values.
            if (!box) return static_cast<int>(wxID_CANCEL);
            guitest::DriveWhenShown(box, [box] {
                // "a/b" is refused with a message and the dialog stays open; "  new one  " is then
                // accepted with its blanks cut, as the folder name checked below shows.
                box->NameField()->SetValue("a/b");
                guitest::Click(box, CFTPBrowserNewDlg::ID_OK);
                box->NameField()->SetValue("  new one  ");
                guitest::Click(box, CFTPBrowserNewDlg::ID_OK);
            });
            return static_cast<int>(wxID_NONE);
        });
        // MakeNewFolder shows the name dialog modally and returns only after the dialog has
        // closed.
        browser.MakeNewFolder();
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text, "Please enter a valid folder name and try again.");
        EXPECT_EQ(script.Messages()[0].caption, "Setup");
    }
    ASSERT_TRUE(Until([&] { return browser.FindChild(public_html, "new one").IsOk(); }));
    EXPECT_TRUE(fs::is_directory(LoginFolder() + "/public_html/new one"));

    // The result is the selected folder, public_html, which was selected before the new folder was
    // made, not the new folder.
    browser.Finish(true);
    EXPECT_EQ(browser.GetReturnCode(), wxID_OK);
    EXPECT_EQ(browser.ResultPath(), "/public_html");
    EXPECT_EQ(LogText().find(ftp_.Password()), std::string::npos) << "the password was logged";
    // The failed listing of locked is written to the log in words, along with the no-access
    // picture.
    EXPECT_NE(LogText().find("You do not have permission to access to the folder /locked"), std::string::npos);
}

TEST_F(FTPBrowserTest, BrowseFromThePagePutsTheChosenFolderIntoTheField)
{
    Show(P::FTP_Account);
    auto* page = dynamic_cast<WizardPage_FTP_Account*>(Wizard().Page(P::FTP_Account));
    Wizard_Panel_FTP_Account* panel = page->Panel();
    using Panel = Wizard_Panel_FTP_Account;
    // The typed port is the one browsed, whatever the page stored before.
    guitest::Type(panel, Panel::ID_HOST, " 127.0.0.1 ");
    guitest::Type(panel, Panel::ID_PORT, wxString::Format("%d", ftp_.Port()));
    guitest::Type(panel, Panel::ID_USER, ftp_.User());
    guitest::Type(panel, Panel::ID_PASSWORD, ftp_.Password());
    // The timer lives outside the handler so it keeps polling after the handler returns and until
    // the browser is finished.
    wxTimer poll;
    ModalScript script({}, [&](wxDialog* dialog) {
        auto* browser = dynamic_cast<CFTPBrowserDlg*>(dialog);
        EXPECT_NE(browser, nullptr);
        if (!browser) return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(browser->GetTitle(), "Browse for FTP folder");
        // The browser is finished once the selection is public_html, which is the folder the
        // browser chooses as its web-root guess.
        guitest::FinishBrowserWhen(poll, browser, [browser] {
            const wxTreeItemId selected = browser->Tree()->GetSelection();
            return selected.IsOk() && browser->PathOf(selected) == "/public_html" ? selected : wxTreeItemId();
        });
        return static_cast<int>(wxID_NONE);
    });
    guitest::Click(panel, Panel::ID_BROWSE);
    // Any message at all during the browse counts as a failure.
    for (const auto& message : script.Messages()) ADD_FAILURE() << message.text;
    // The field receives the chosen path without its leading slash.
    EXPECT_EQ(panel->FolderValue(), "public_html");
}

TEST_F(FTPBrowserTest, UnreachableServerAsksAndEndsWithCancel)
{
    // Nothing listens on this port, so every connection attempt fails.
    const int closed_port = testsupport::FreeLoopbackPort();
    CFTPBrowserDlg browser(nullptr, &installer_->Log(), "127.0.0.1", "anonymous", "browser-secret", "/", closed_port,
                           "Tarnwick Sample");
    // The retry question is answered No, which ends the browser with Cancel.
    ModalScript script({wxID_NO});
    // The longer timeout covers the attempts in both active and passive mode before the question
    // appears.
    ASSERT_TRUE(Until([&] { return !script.Messages().empty(); }, 120000));
    const wxString question = script.Messages()[0].text;
    EXPECT_TRUE(question.StartsWith("Error connecting to FTP server:\n")) << question;
    EXPECT_TRUE(question.EndsWith("\nRetry?")) << question;
    // The question must not contain the password given to the browser.
    EXPECT_EQ(question.Find("browser-secret"), wxNOT_FOUND);
    EXPECT_EQ(script.Messages()[0].caption, "Tarnwick Sample");
    EXPECT_EQ(browser.GetReturnCode(), wxID_CANCEL);
    EXPECT_NE(LogText().find("FTP Browser: Unable to connect in either active or passive mode.\n"), std::string::npos);
}
