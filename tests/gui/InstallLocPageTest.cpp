// The install location page driven through its field and the wizard's Next button: a missing
// folder is made only when the user agrees, the local server test runs and the wizard moves on,
// and folders that cannot be made or written give their messages and leave the user on the page.
#include "GuiTestSupport.h"
#include "LocationTestSupport.h"

#include "wizard/WizardPage_Install_Loc.h"
#include "wizard/Wizard_Panel_Install_Loc.h"
#include "support/EngineTestAccess.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

using guitest::ModalScript;
using guitest::Until;
using P = WizardPageId;
using Panel = Wizard_Panel_Install_Loc;

namespace {

// Fixture for the install location page. SetUp switches the settings to a local installation, so
// the page works in its local mode.
class InstallLocPageTest : public guitest::LocationPagesTest {
protected:
    void SetUp() override
    {
        LocationPagesTest::SetUp();
        EngineTestAccess::Settings(*installer_).remote = false;
    }
    WizardPage_Install_Loc& Page() { return *dynamic_cast<WizardPage_Install_Loc*>(Wizard().Page(P::Install_Loc)); }
    void TypeFolder(const std::string& folder) { guitest::Type(Page().Panel(), Panel::ID_FOLDER, folder); }
    // The tests use this as the sign that the page has finished handling Next. They wait for it
    // together with the expected number of messages.
    bool Idle() { return Wizard().BackButton()->IsEnabled(); }
};

}  // namespace

TEST_F(InstallLocPageTest, MissingFolderIsMadeWhenTheUserAgrees)
{
    Show(P::Install_Loc);
    EXPECT_FALSE(Wizard().NextButton()->IsEnabled()) << "no folder yet";
    EXPECT_EQ(Page().Panel()->FolderLabel()->GetLabel(), "Create install folder &in:");
    const std::string folder = InSandbox("www/a/b");
    TypeFolder(folder);
    EXPECT_TRUE(Wizard().NextButton()->IsEnabled());
    {
        ModalScript script({wxID_NO});
        guitest::Click(&Wizard(), wxID_FORWARD);
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].text,
                  folder + "/ does not exist.\nWould you like to create this folder?");
        EXPECT_EQ(Current(), P::Install_Loc);
        EXPECT_FALSE(std::filesystem::exists(InSandbox("www")));
    }
    // The second try answers Yes. The folder is made and the server test then runs in the
    // background, which is why Until waits for the HTTP page.
    ModalScript script({wxID_YES});
    guitest::Click(&Wizard(), wxID_FORWARD);
    ASSERT_TRUE(Until([&] { return Current() == P::HTTP; })) << "still on the page";
    EXPECT_EQ(script.Messages().size(), 1u);
    // The stored folder ends with a slash, matching the path shown in the message.
    EXPECT_EQ(EngineTestAccess::Settings(*installer_).local_dir, folder + "/");
    const std::string work =
        folder + "/tarnwick-sample/" + EngineTestAccess::Settings(*installer_).work_dir_name.ToStdString();
    EXPECT_TRUE(std::filesystem::exists(work + "/" + description_.ping_script().name.ToStdString())) << work;
}

TEST_F(InstallLocPageTest, FoldersThatCannotBeMadeOrWrittenAreExplained)
{
    // A plain file sits where the second case needs a parent folder, so creating that folder
    // fails.
    testsupport::WriteFile(InSandbox("plain-file"), "x");
    std::filesystem::create_directories(InSandbox("taken"));
    // The package folder's place is taken by a file, so nothing can be written below it.
    testsupport::WriteFile(InSandbox("taken/tarnwick-sample"), "x");
    Show(P::Install_Loc);
    // Each case lists the answers its boxes get, and the prefix the last message shown must begin
    // with.
    struct Case {
        std::string folder;
        std::vector<int> answers;
        wxString message_start;
    } cases[] = {
        {"relative/www", {}, "Please enter an absolute path."},
        {InSandbox("plain-file/www"), {wxID_YES}, "Unable to create folder:\n" + InSandbox("plain-file/www") + "\n"},
        {InSandbox("taken"), {}, "The following error occurred while trying to create a temporary directory:\n"},
    };
    for (const Case& c : cases) {
        ModalScript script(c.answers);
        TypeFolder(c.folder);
        guitest::Click(&Wizard(), wxID_FORWARD);
        // Waits for one box per answer plus the final error box. In the plain-file case, that
        // means the create question first and then the failure.
        ASSERT_TRUE(Until([&] { return script.Messages().size() == c.answers.size() + 1 && Idle(); })) << c.folder;
        const wxString shown = script.Messages().back().text;
        EXPECT_TRUE(shown.StartsWith(c.message_start)) << shown;
        // Only the absolute-path message lacks the "try again" ending.
        if (c.message_start != "Please enter an absolute path.") {
            EXPECT_TRUE(shown.EndsWith("\n\nPlease check settings then click Next to try again.")) << shown;
        }
        EXPECT_EQ(Current(), P::Install_Loc);
        EXPECT_FALSE(Page().CheckPassed());
    }
    // The mkdir failure also reaches the log, prefixed with "MKDIR failed:".
    EXPECT_NE(LogText().find("MKDIR failed:\nUnable to create folder:\n" + InSandbox("plain-file/www") + "\n"), std::string::npos);
}
