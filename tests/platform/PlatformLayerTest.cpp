#include "platform/DesktopOpener.h"
#include "platform/PathChecks.h"
#include "platform/PluginLibrary.h"
#include "platform/SafeFile.h"
#include "platform/TempFiles.h"
#include "platform/TextBytes.h"
#include "platform/UserStore.h"
#include "support/RecordingOpener.h"
#include "support/support.h"

#include <wx/filefn.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;

class PlatformLayerTest : public testsupport::SandboxedTest {};

TEST_F(PlatformLayerTest, OpenerTakesTheTargetAsOneArgumentWithoutAShell)
{
    testsupport::RecordingOpener opener(Sandbox());
    const std::string marker = InSandbox("pwned");
    const std::string hostile = "http://x/\"; touch " + marker + "; echo $(touch " + marker + ") `touch " + marker + "`";
    ASSERT_TRUE(platform::OpenWithDesktop(wxString::FromUTF8(hostile)));
    ASSERT_TRUE(platform::OpenWithDesktop("/srv/www/my notes.txt"));
    // The two openers run side by side: their records may arrive in either order.
    const std::vector<std::string> opened = opener.Opened(2);
    EXPECT_EQ(std::multiset<std::string>(opened.begin(), opened.end()),
              (std::multiset<std::string>{hostile, "/srv/www/my notes.txt"}));
    EXPECT_FALSE(wxFileExists(marker));

    EXPECT_FALSE(platform::OpenWithDesktop(""));
    EXPECT_FALSE(platform::OpenWithDesktop("--help"));  // never an option of the opener
    setenv("TARNWICK_OPENER", InSandbox("no-such-program").c_str(), 1);
    EXPECT_FALSE(platform::OpenWithDesktop("/tmp"));
}

TEST_F(PlatformLayerTest, UniqueFilesAreNewPrivateAndNeverALink)
{
    std::set<wxString> names;
    for (int i = 0; i < 20; ++i) {
        wxFile file;
        wxString path;
        ASSERT_TRUE(platform::CreateUniqueFile(Sandbox(), "QuorvexInstallerLog_", ".txt", &file, &path));
        EXPECT_TRUE(path.StartsWith(Sandbox() + "/QuorvexInstallerLog_")) << path;
        EXPECT_TRUE(path.EndsWith(".txt"));
        EXPECT_TRUE(file.IsOpened());
        struct stat st {};
        ASSERT_EQ(lstat(path.utf8_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(path);
    }
    EXPECT_EQ(names.size(), 20u);

    wxFile file;
    wxString path;
    EXPECT_FALSE(platform::CreateUniqueFile(InSandbox("absent"), "x", ".txt", &file, &path));

    const wxString folder = platform::CreateTempFolder("tarnwick-h3-");
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(stat(folder.utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rmdir(folder.utf8_str());
}

TEST_F(PlatformLayerTest, CreateFileNoFollowRefusesALink)
{
    testsupport::WriteFile(InSandbox("victim"), "keep");
    ASSERT_EQ(symlink(InSandbox("victim").c_str(), InSandbox("planted").c_str()), 0);
    wxFile file;
    EXPECT_FALSE(platform::CreateFileNoFollow(InSandbox("planted"), &file));
    EXPECT_EQ(ReadFile(InSandbox("victim")), "keep");

    ASSERT_TRUE(platform::CreateFileNoFollow(InSandbox("victim"), &file));  // a regular file is replaced
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(ReadFile(InSandbox("victim")), "new");
}

TEST(PlatformNames, PlainNames)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"de_DE", true}, {"licence.txt", true}, {"..x", true}, {"", false}, {".", false}, {"..", false},
                 {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/etc", false}, {"C:x", false}};
    for (const auto& c : cases) EXPECT_EQ(platform::IsPlainName(c.name), c.plain) << c.name;
}

TEST(PlatformNames, PluginRule)
{
    const struct {
        const char* path;
        bool library;
    } cases[] = {{"/d/Plugins/a/x.dll", true},   {"/d/Plugins/a/X.DLL", true},     {"/d/Plugins/a/x.dll.txt", true},
                 {"/d/Plugins/a/libx.so", true}, {"/d/Plugins/a/readme.txt", false}, {"/d/Plugins/a/dll", false}};
    for (const auto& c : cases) EXPECT_EQ(platform::IsPluginLibrary(c.path), c.library) << c.path;
    EXPECT_FALSE(platform::LoadPluginLibrary("/nonexistent/x.dll"));
}

TEST(PlatformStore, LocationFollowsTheConfigurationVariables)
{
    setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    setenv("XDG_CONFIG_DIRS", "/etc/site:/etc/xdg", 1);
    EXPECT_EQ(platform::UserStoreFile("Quorvex", "Package Tarnwick"), "/home/u/cfg/Quorvex/Package Tarnwick.conf");
    EXPECT_EQ(platform::MachineStoreFile("Quorvex", "Package Tarnwick"), "/etc/site/Quorvex/Package Tarnwick.conf");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    unsetenv("XDG_CONFIG_DIRS");
    setenv("HOME", "/home/h", 1);
    EXPECT_EQ(platform::UserStoreFile("V", "A"), "/home/h/.config/V/A.conf");
    EXPECT_EQ(platform::MachineStoreFile("V", "A"), "/etc/xdg/V/A.conf");
    unsetenv("XDG_CONFIG_HOME");
}

TEST(PlatformText, BytesRoundTripAndInvalidUtf8IsKept)
{
    EXPECT_EQ(platform::BytesFromText(platform::TextFromBytes("caf\xC3\xA9")), "caf\xC3\xA9");
    EXPECT_EQ(platform::TextFromBytes("caf\xE9"), wxString::FromUTF8("caf\xC3\xA9"));  // Latin-1 fallback
    EXPECT_EQ(platform::TextFromBytes(""), "");
}

}  // namespace
