// Upgrade, repair and roll-back of a local installation through tarnwick-install: version 1
// installed, then changed by the user (a file edited, the configuration changed, a file of the
// user's own), then version 2 (files changed, added and removed) brought over it.
#include "EnginePackage.h"

#include "support/InstallProgram.h"
#include "support/support.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace enginetest;
using testsupport::InstallRun;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

const Files kVersion1 = {
    {"index.php", "<?php echo 'one';"},         {"lib/same.php", "unchanged in both"},
    {"lib/old.php", "dropped by version 2"},    {"lib/old-edited.php", "dropped, but the user edits it"},
    {"config.php", "$db = 'one';"},             {"page.php", "page of version 1"},
    {"same-size.php", "aaaa"},                  {"gone/deep/only.php", "its folders go with it"},
};
const Files kVersion2 = {
    {"index.php", "<?php echo 'two, longer';"}, {"lib/same.php", "unchanged in both"},
    {"config.php", "$db = 'two';"},             {"page.php", "page of version 2"},
    {"same-size.php", "bbbb"},                  {"new/added.php", "new in version 2"},
};

// The files below root, folders left out.
Files FilesIn(const std::string& root)
{
    Files files;
    for (const auto& [path, content] : ReadTree(root))
        if (path.empty() || path.back() != '/') files[path] = content;
    return files;
}

class UpgradeTest : public testsupport::SandboxedTest {
protected:
    // Builds version (1 or 2) of the package from files, the archive's entries in map order
    // unless ordered is given.
    std::string Package(int version, const Files& files, bool zip = false,
                        const std::vector<std::string>& ordered = {})
    {
        PackageSpec contents;
        contents.package_folder = "shop";
        contents.product_version = std::to_string(version) + ".0";
        contents.zip = zip;
        contents.config_files = {"config.php"};
        contents.config_digests = {std::string(32, '0')};
        const std::string work = InSandbox("v" + std::to_string(version) + (zip ? "zip" : "tar") +
                                           (ordered.empty() ? "" : "-ordered"));
        if (ordered.empty()) {
            for (const auto& [path, content] : files) contents.files["app/" + path] = content;
        } else {
            std::vector<std::pair<std::string, std::string>> entries;
            for (const std::string& path : ordered) entries.emplace_back("app/" + path, files.at(path));
            contents.archive_bytes = TarOf(work, entries);
        }
        return BuildPackage(work, contents);
    }

    InstallRun Run(const std::string& package, const std::string& options)
    {
        return testsupport::RunInstallProgram(Sandbox(), "install-type=local\nlocal-dir=" + Target() + "\n", package,
                                              options);
    }

    std::string Target() { return InSandbox("www"); }
    std::string Installed() { return Target() + "/shop"; }

    // Version 1 installed, then what a user does with it.
    void InstallVersion1AndUseIt(bool zip = false)
    {
        const InstallRun first = Run(Package(1, kVersion1, zip), "--yes");
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(FilesIn(Installed()), kVersion1);
        WriteFile(Installed() + "/page.php", "the user's page");
        WriteFile(Installed() + "/config.php", "$db = 'the user';");
        WriteFile(Installed() + "/lib/old-edited.php", "edited by the user");
        WriteFile(Installed() + "/mine.txt", "the user's own file");
    }

    // Version 2's tree with the user's files as an upgrade leaves them.
    static Files Upgraded(bool changed_replaced)
    {
        Files expected = kVersion2;
        if (!changed_replaced) expected["page.php"] = "the user's page";
        expected["config.php"] = "$db = 'the user';";
        expected["config.php.new"] = kVersion2.at("config.php");
        expected["lib/old-edited.php"] = "edited by the user";
        expected["mine.txt"] = "the user's own file";
        return expected;
    }

    std::string Record() { return testsupport::InstallProgramRecord(Sandbox()); }
    std::string UpgradeCopies() { return InSandbox("home/config/Quorvex/upgrades"); }
};

TEST_F(UpgradeTest, OnlyTheDifferencesChangeAndTheUsersChangesStay)
{
    const struct {
        bool zip;
        std::string options;
        bool changed_replaced;
    } cases[] = {{false, "", false}, {true, "--yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip ? "zip, --yes" : "tar, without --yes");
        fs::remove_all(Sandbox());
        fs::create_directories(Sandbox());
        ASSERT_NO_FATAL_FAILURE(InstallVersion1AndUseIt(c.zip));
        const InstallRun upgrade = Run(Package(2, kVersion2, c.zip), ("--upgrade " + c.options).c_str());
        ASSERT_EQ(upgrade.status, 0) << upgrade.err << upgrade.out;
        EXPECT_EQ(FilesIn(Installed()), Upgraded(c.changed_replaced));
        EXPECT_FALSE(fs::exists(Installed() + "/gone"));
        EXPECT_NE(Record().find("product_version=2.0"), std::string::npos) << Record();
        // The summary names what was kept; the copies kept for a roll-back are gone.
        const std::string counts = std::string("Upgrade finished. Files added: 1, replaced: ") +
                                   (c.changed_replaced ? "3" : "2") + ", removed: 2.";
        EXPECT_NE(upgrade.out.find(counts), std::string::npos) << upgrade.out;
        EXPECT_NE(upgrade.out.find("config.php (new copy: config.php.new)"), std::string::npos) << upgrade.out;
        EXPECT_NE(upgrade.out.find("kept because they were changed:\n  lib/old-edited.php"), std::string::npos)
            << upgrade.out;
        EXPECT_NE(upgrade.out.find(c.changed_replaced ? "replaced by the new version:\n  page.php"
                                                      : "kept (not replaced):\n  page.php"),
                  std::string::npos)
            << upgrade.out;
        EXPECT_NE(testsupport::InstallProgramLogs(Sandbox()).find(counts), std::string::npos);
        EXPECT_TRUE(!fs::exists(UpgradeCopies()) || fs::is_empty(UpgradeCopies()));

        // A second run finds nothing to do: the record now knows version 2's files.
        const InstallRun again = Run(Package(2, kVersion2, c.zip), "--upgrade");
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_NE(again.out.find("Upgrade finished. Files added: 0, replaced: 0, removed: 0."), std::string::npos)
            << again.out;
        EXPECT_EQ(FilesIn(Installed()), Upgraded(c.changed_replaced));
    }
}

TEST_F(UpgradeTest, RepairRestoresMissingAndDamagedFilesAndLeavesTheConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(InstallVersion1AndUseIt());
    fs::remove(Installed() + "/index.php");
    WriteFile(Installed() + "/lib/same.php", "damaged");
    const InstallRun repair = Run(Package(1, kVersion1), "--repair");
    ASSERT_EQ(repair.status, 0) << repair.err;
    // Every file of the package that differs from its copy is restored (the user's edits of
    // them too); the configuration and the user's own files stay.
    Files expected = kVersion1;
    expected["config.php"] = "$db = 'the user';";
    expected["mine.txt"] = "the user's own file";
    EXPECT_EQ(FilesIn(Installed()), expected);
    EXPECT_NE(repair.out.find("Repair finished. Files restored: 1, replaced: 3."), std::string::npos) << repair.out;
}

TEST_F(UpgradeTest, WithoutARecordUpgradeRepairAndRollBackAreRefused)
{
    const std::string package = Package(2, kVersion2);
    for (const char* option : {"--upgrade", "--repair", "--roll-back"}) {
        const InstallRun run = Run(package, option);
        EXPECT_NE(run.status, 0) << option;
        EXPECT_NE(run.err.find("No earlier installation of this package is recorded for " + Target()),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(Installed())) << option;
    }
}

// An upgrade that fails half way (a folder stands where version 2 has a file) is continued by
// the next run, or rolled back to version 1 with the user's files as they were.
TEST_F(UpgradeTest, AnUpgradeCutOffIsContinuedOrRolledBack)
{
    const std::vector<std::string> order = {"index.php", "config.php", "new/added.php", "same-size.php",
                                            "lib/same.php", "page.php"};
    for (const bool roll_back : {false, true}) {
        SCOPED_TRACE(roll_back ? "rolled back" : "continued");
        fs::remove_all(Sandbox());
        fs::create_directories(Sandbox());
        ASSERT_NO_FATAL_FAILURE(InstallVersion1AndUseIt());
        const Files before = FilesIn(Installed());
        const std::string version2 = Package(2, kVersion2, false, order);
        fs::create_directories(Installed() + "/new/added.php/in-the-way");

        const InstallRun cut = Run(version2, "--upgrade --yes");
        ASSERT_NE(cut.status, 0) << cut.out;
        EXPECT_EQ(ReadFile(Installed() + "/index.php"), kVersion2.at("index.php"));  // half way
        EXPECT_EQ(ReadFile(Installed() + "/same-size.php"), kVersion1.at("same-size.php"));
        EXPECT_EQ(Record().find("product_version=2.0"), std::string::npos) << Record();

        fs::remove_all(Installed() + "/new");
        if (roll_back) {
            const InstallRun back = Run(version2, "--roll-back");
            ASSERT_EQ(back.status, 0) << back.err << back.out;
            EXPECT_EQ(FilesIn(Installed()), before);
            EXPECT_NE(Record().find("product_version=1.0"), std::string::npos) << Record();
        } else {
            const InstallRun resumed = Run(version2, "--upgrade --yes");
            ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
            EXPECT_EQ(FilesIn(Installed()), Upgraded(true));
            EXPECT_NE(Record().find("product_version=2.0"), std::string::npos) << Record();
        }
        EXPECT_TRUE(!fs::exists(UpgradeCopies()) || fs::is_empty(UpgradeCopies()));
    }
}

// Links in the installed tree that the installation did not make: nothing is read or written
// through them. A file's link counts as changed (replaced only with --yes, by a plain file); a
// folder's link stops the upgrade before anything is written there.
TEST_F(UpgradeTest, NothingIsWrittenThroughALinkInTheInstalledTree)
{
    ASSERT_NO_FATAL_FAILURE(InstallVersion1AndUseIt());
    WriteFile(InSandbox("outside/file.txt"), "not the installation's");
    fs::remove(Installed() + "/index.php");
    fs::create_symlink(InSandbox("outside/file.txt"), Installed() + "/index.php");
    const InstallRun kept = Run(Package(2, kVersion2), "--upgrade");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_TRUE(fs::is_symlink(Installed() + "/index.php"));
    EXPECT_NE(kept.out.find("kept (not replaced):\n  index.php"), std::string::npos) << kept.out;

    const InstallRun replaced = Run(Package(2, kVersion2), "--repair --yes");
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_FALSE(fs::is_symlink(Installed() + "/index.php"));
    EXPECT_EQ(ReadFile(Installed() + "/index.php"), kVersion2.at("index.php"));
    EXPECT_EQ(ReadFile(InSandbox("outside/file.txt")), "not the installation's");

    fs::remove_all(Installed() + "/new");
    fs::create_directories(InSandbox("outside/new"));
    fs::create_symlink(InSandbox("outside/new"), Installed() + "/new");
    const InstallRun stopped = Run(Package(2, kVersion2), "--repair");
    EXPECT_NE(stopped.status, 0);
    EXPECT_NE(stopped.err.find(Installed() + "/new"), std::string::npos) << stopped.err;
    EXPECT_TRUE(fs::is_empty(InSandbox("outside/new")));
}

}  // namespace
