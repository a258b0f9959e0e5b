// What is on the server, learned from the server: the unpack helper's digests, the FTP listings'
// sizes where no web address works, hostile names and links refused, the helper gone afterwards.
#include "UpgradeFixture.h"

#include "engine/remote/ServerInventory.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace remotetest;
namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

const Tree kApplication = {
    {"index.php", "<?php echo 'one';"},
    {"empty.txt", ""},
    {"a name with blanks.txt", "blanks"},
    {"lib/.htaccess", "Require all denied"},
    {"lib/deep/er/f.php", std::string(70000, 'f')},
    {"data/", ""},
};

TEST(ServerInventoryNames, HostileNamesFromTheHelperAreLeftOut)
{
    const std::string digest(64, 'a');
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"index.php", true},        {"lib/a b.php", true},     {"..", false},
        {"../etc/passwd", false},   {"lib/../../x", false},    {"/etc/passwd", false},
        {"C:/boot.ini", false},     {"lib//a.php", false},     {"./a.php", false},
        {"a\\b.php", false},        {"a\tb.php", false},       {"a\x7f.php", false},
        {"twork/helper.php", false}, {"lib/twork/x.php", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        file_inventory present;
        int refused = 0;
        ASSERT_TRUE(ParseHelperInventory("5 " + digest + " " + c.path + "\n", "twork", &present, &refused));
        EXPECT_EQ(present.count(wxString::FromUTF8(c.path)), c.allowed ? 1u : 0u);
        EXPECT_EQ(refused, c.allowed ? 0 : 1);
    }
    // A line that does not read spoils the answer.
    file_inventory present;
    int refused = 0;
    for (const std::string& bad : std::vector<std::string>{"5 " + digest + "\n", "x " + digest + " a\n", "5 abc a\n", "-1 " + digest + " a\n",
                                  "5 " + std::string(64, 'G') + " a\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseHelperInventory(bad, "twork", &present, &refused));
    }
}

class ServerInventoryTest : public UpgradeTest {
protected:
    // The installed tree, and beside it what must not count: links (to a file outside and to a
    // folder inside), a name with a backslash, and a file in the work folder.
    void InstallWithStrangers()
    {
        InstallVersion("v1", kApplication);
        OpenVersion("v1", kApplication);  // as an upgrade starts: the server test made the work folder
        fs::create_symlink("/etc/hostname", Package() + "/link.php");
        fs::create_directory_symlink(Package() + "/lib", Package() + "/linked");
        WriteFile(Package() + "/back\\slash.php", "b");
        WriteFile(Package() + "/" + WorkFolderName() + "/left.txt", "work");
    }
    bool Read(file_inventory* present, CServerInventory::Source* source, std::set<wxString>* links)
    {
        bool read = false;
        OnWorker([&](CInstallerThread& worker) {
            CServerInventory inventory(worker, worker.Context().Settings());
            read = inventory.Read(present);
            *source = inventory.From();
            *links = inventory.Links();
        });
        return read;
    }
};

TEST_F(ServerInventoryTest, HelperGivesDigestsAndFtpListingsSizesWithoutStrangers)
{
    InstallWithStrangers();
    for (const bool web : {true, false}) {
        SCOPED_TRACE(web ? "helper" : "FTP listings");
        if (!web) EngineTestAccess::Settings(*installer_).http_url = "http://";
        file_inventory present;
        CServerInventory::Source source = CServerInventory::Source::None;
        std::set<wxString> links;
        ASSERT_TRUE(Read(&present, &source, &links)) << Log(*installer_);
        EXPECT_EQ(source, web ? CServerInventory::Source::Helper : CServerInventory::Source::FtpListing);
        EXPECT_EQ(Shown(present), Shown(InventoryOf(kApplication, web)));
        // The helper never follows or reports links; the FTP walk names them.
        EXPECT_EQ(links, (web ? std::set<wxString>{} : std::set<wxString>{"link.php", "linked"}));
        EXPECT_EQ(HelperFilesLeft(), std::vector<std::string>());
    }
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Server inventory: name refused: back\\slash.php"), std::string::npos) << log;
}

TEST_F(ServerInventoryTest, AHelperThatCannotBeAskedLeavesTheFtpListings)
{
    InstallVersion("v1", kApplication);
    // The web address answers, but not with PHP run: the helper's answers never check out.
    EngineTestAccess::Settings(*installer_).http_url = "http://127.0.0.1:9/";
    file_inventory present;
    CServerInventory::Source source = CServerInventory::Source::None;
    std::set<wxString> links;
    ASSERT_TRUE(Read(&present, &source, &links));
    EXPECT_EQ(source, CServerInventory::Source::FtpListing);
    EXPECT_EQ(Shown(present), Shown(InventoryOf(kApplication, false)));
    EXPECT_EQ(HelperFilesLeft(), std::vector<std::string>());
}

TEST_F(ServerInventoryTest, FtpListingOverrulesTheHelperForTheFilesAPlanTouches)
{
    InstallVersion("v1", kApplication);
    OpenVersion("v1", kApplication);
    file_inventory present;
    int disagreed = -1;
    std::set<wxString> links;
    OnWorker([&](CInstallerThread& worker) {
        CServerInventory inventory(worker, worker.Context().Settings());
        if (!inventory.Read(&present)) return;
        // What the helper said is out of date by the time FTP looks (or the helper lied).
        WriteFile(Package() + "/index.php", "<?php echo 'changed behind its back';");
        fs::remove(Package() + "/lib/.htaccess");
        fs::create_symlink("/etc/hostname", Package() + "/lib/.htaccess");
        fs::remove(Package() + "/empty.txt");
        disagreed = inventory.Confirm({"index.php", "lib/.htaccess", "empty.txt", "a name with blanks.txt"}, &present);
        links = inventory.Links();
    });
    EXPECT_EQ(disagreed, 3) << Log(*installer_);
    file_inventory expected = InventoryOf(kApplication);
    expected["index.php"] = {std::string("<?php echo 'changed behind its back';").size(), ""};
    expected.erase("lib/.htaccess");
    expected.erase("empty.txt");
    EXPECT_EQ(Shown(present), Shown(expected));
    EXPECT_EQ(links, std::set<wxString>{"lib/.htaccess"});
}

}  // namespace
