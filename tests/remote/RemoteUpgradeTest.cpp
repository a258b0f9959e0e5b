// Upgrades on a real FTP account whose folder `php -S` serves: version 1 installed, the user's
// changes made on the server, version 2 applied in files and archive mode; a cut-off upgrade
// continued and another rolled back. Only the differences travel, the user's changes stay, and
// nothing of the helper stays on the server.
#include "UpgradeFixture.h"

#include "engine/remote/RemoteUpgrade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace remotetest;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const Tree kVersion1 = {
    {"index.php", "<?php echo 'one';"},
    {"config.php", "<?php $db = 'v1';"},
    {"edited.php", "<?php // v1"},
    {"lib/a.php", "a1"},
    {"lib/same.php", "same"},
    {"lib/gone.php", "gone"},
    {"old/only.php", "old"},
    {"zzz/", ""},
};

// Changed, added and removed files, and a changed configuration file.
const Tree kVersion2 = {
    {"index.php", "<?php echo 'two';"},
    {"config.php", "<?php $db = 'v2'; $cache = true;"},
    {"edited.php", "<?php // v2"},
    {"lib/a.php", "a2, a little longer"},
    {"lib/same.php", "same"},
    {"lib/added.php", "added"},
    {"new/deep/n.php", "deep"},
    {"zzz/", ""},
    {"zzz/last.php", "last"},
};

const char kMyConfig[] = "<?php $db = 'mine';";
const char kMyEdit[] = "<?php // mine";

class RemoteUpgradeTest : public UpgradeTest {
protected:
    // Version 1 installed, then changed on the server by its user: the configuration file, another
    // file, and a file of the user's own.
    void InstallAndChange()
    {
        InstallVersion("v1", kVersion1);
        WriteFile(Package() + "/config.php", kMyConfig);
        WriteFile(Package() + "/edited.php", kMyEdit);
        WriteFile(Package() + "/uploads/photo.jpg", "photo");
    }
    // A version opened over the account (version 2 unless told) and its plan made from what the
    // server holds.
    upgrade_request OpenAndPlan(UploadMode mode, UpgradeKind kind = UpgradeKind::Upgrade)
    {
        if (kind == UpgradeKind::Repair) OpenVersion("v1", kVersion1, mode);
        else OpenVersion("v2", kVersion2, mode);
        request_kind_ = kind;
        upgrade_request request;
        OnWorker([&](CInstallerThread& worker) {
            CTaskContext& context = worker.Context();
            CServerInventory server(worker, context.Settings());
            file_inventory present;
            file_inventory package;
            wxString error;
            if (!server.Read(&present) ||
                !PackageInventory(context.Sections(), context.GetArchiveKind(), package, &error))
                return;
            request.kind = request_kind_;
            request.plan = PlanUpgrade(request_kind_, InventoryOf(kVersion1), present, package, {"config.php"});
        });
        return request;
    }
    CRemoteUpgrade::Outcome Apply(const upgrade_request& request, bool finish, wxString* error = nullptr)
    {
        CRemoteUpgrade::Outcome outcome = CRemoteUpgrade::Outcome::Failed;
        OnWorker([&](CInstallerThread& worker) {
            CRemoteUpgrade upgrade(worker, worker.Context().Settings());
            outcome = upgrade.Apply(request);
            if (error) *error = upgrade.Error();
            if (outcome == CRemoteUpgrade::Outcome::Done && finish) upgrade.Finish();
        });
        return outcome;
    }
    CRemoteUpgrade::Outcome Rollback(const upgrade_request& request)
    {
        CRemoteUpgrade::Outcome outcome = CRemoteUpgrade::Outcome::Failed;
        OnWorker([&](CInstallerThread& worker) {
            outcome = CRemoteUpgrade(worker, worker.Context().Settings()).Rollback(request);
        });
        return outcome;
    }
    std::string Backups() const
    {
        return Package() + "/" + UpgradeBackupFolder(installer_->TakeSettings()).AfterFirst('/').ToStdString();
    }
    // Files stored over FTP since the mark, besides the helper's and the probe.
    size_t ApplicationStores() const
    {
        const std::vector<std::string> commands = ftp_.Commands();
        return std::count_if(commands.begin(), commands.end(), [](const std::string& line) {
            return line.rfind("STOR ", 0) == 0 && line.rfind("STOR tw-unpack-", 0) != 0 && line != "STOR probe.txt";
        });
    }
    UpgradeKind request_kind_ = UpgradeKind::Upgrade;

    static Tree Version1AsChanged()
    {
        Tree tree;
        for (const auto& [path, content] : kVersion1)
            if (path.back() != '/') tree[path] = content;
        tree["config.php"] = kMyConfig;
        tree["edited.php"] = kMyEdit;
        tree["uploads/photo.jpg"] = "photo";
        return tree;
    }
    static Tree Version2AsUpgraded()
    {
        Tree tree;
        for (const auto& [path, content] : kVersion2)
            if (path.back() != '/') tree[path] = content;
        tree["config.php"] = kMyConfig;
        tree["config.php.new"] = kVersion2.at("config.php");
        tree["edited.php"] = kMyEdit;  // changed by the user, not allowed to be replaced: kept
        tree["uploads/photo.jpg"] = "photo";
        return tree;
    }
};

TEST_F(RemoteUpgradeTest, OnlyTheDifferencesTravelAndTheUsersChangesStay)
{
    for (const UploadMode mode : {UploadMode::Files, UploadMode::Archive}) {
        SCOPED_TRACE(mode == UploadMode::Files ? "files" : "archive");
        fs::remove_all(Package());
        InstallAndChange();
        const upgrade_request request = OpenAndPlan(mode);
        ASSERT_EQ(request.plan.keep_config, std::vector<wxString>{"config.php"}) << Log(*installer_);
        ASSERT_EQ(request.plan.changed, std::vector<wxString>{"edited.php"});
        ftp_.MarkLog();
        ASSERT_EQ(Apply(request, false), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
        EXPECT_EQ(Files(), Version2AsUpgraded());
        EXPECT_FALSE(fs::exists(Package() + "/old")) << "the folder of the removed files stays";
        // Whatever was replaced or removed waits in the work folder until the upgrade ends.
        EXPECT_EQ(ReadTree(Backups()), (Tree{{"index.php", kVersion1.at("index.php")},
                                             {"lib/", ""},
                                             {"lib/a.php", kVersion1.at("lib/a.php")},
                                             {"lib/gone.php", "gone"},
                                             {"old/", ""},
                                             {"old/only.php", "old"}}));
        // Three new files, two replaced ones and the configuration file's new copy; in archive mode
        // they all went in the helper's archive.
        EXPECT_EQ(ApplicationStores(), mode == UploadMode::Files ? 6u : 0u);
        if (mode == UploadMode::Archive) {
            EXPECT_NE(Log(*installer_).find("6 files checked by size and CRC-32 against the archive, 0 to upload again"),
                      std::string::npos)
                << Log(*installer_);
        }
        EXPECT_EQ(HelperFilesLeft(), std::vector<std::string>());
        const std::string log = Log(*installer_);
        EXPECT_NE(log.find("Kept as the user changed it: pkg/config.php; the new version's copy: pkg/config.php.new\n"),
                  std::string::npos);
        EXPECT_NE(log.find("Kept as the user changed it: pkg/edited.php\n"), std::string::npos);

        OnWorker([&](CInstallerThread& worker) { CRemoteUpgrade(worker, worker.Context().Settings()).Finish(); });
        EXPECT_FALSE(fs::exists(Backups()));
        EXPECT_EQ(Files(), Version2AsUpgraded());
    }
}

// Old files deeper than a work folder ever goes (WordPress's lie ten folders down) are removed
// when the upgrade ends, also by an object other than the one that moved them: the work folder
// goes with the tidy.
TEST_F(RemoteUpgradeTest, DeepOldFilesGoWhenTheUpgradeEnds)
{
    const std::string deep = "a/b/c/d/e/f/g/h/i/j/deep.php";
    InstallVersion("v1", {{"index.php", "1"}, {deep, "one"}});
    OpenVersion("v2", {{"index.php", "1"}, {deep, "two"}});
    upgrade_request request;
    request.plan.replace = {wxString(deep)};
    ASSERT_EQ(Apply(request, false), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
    ASSERT_EQ(ReadFile(Backups() + "/" + deep), "one");
    OnWorker([&](CInstallerThread& worker) { CRemoteUpgrade(worker, worker.Context().Settings()).Finish(); });
    EXPECT_FALSE(fs::exists(Backups())) << Log(*installer_);
    EXPECT_EQ(ReadFile(Package() + "/" + deep), "two");
}

TEST_F(RemoteUpgradeTest, ChangedFilesAreReplacedWhenAllowed)
{
    InstallAndChange();
    upgrade_request request = OpenAndPlan(UploadMode::Files);
    request.replace_changed = true;
    ASSERT_EQ(Apply(request, true), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
    Tree expected = Version2AsUpgraded();
    expected["edited.php"] = kVersion2.at("edited.php");
    EXPECT_EQ(Files(), expected);
    EXPECT_FALSE(fs::exists(Backups()));
}

// A folder the account cannot write into cuts the upgrade off after some files went already.
TEST_F(RemoteUpgradeTest, ACutOffUpgradeIsContinuedWithTheOldVersionsKept)
{
    InstallAndChange();
    const upgrade_request request = OpenAndPlan(UploadMode::Files);
    fs::permissions(Package() + "/zzz", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    wxString error;
    ASSERT_EQ(Apply(request, true, &error), CRemoteUpgrade::Outcome::Failed);
    EXPECT_TRUE(error.StartsWith("the file cannot be uploaded: pkg/zzz/last.php")) << error;
    ASSERT_EQ(ReadFile(Package() + "/index.php"), kVersion2.at("index.php")) << "cut off before any file went";

    fs::permissions(Package() + "/zzz", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(Apply(request, false), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
    EXPECT_EQ(Files(), Version2AsUpgraded());
    // The files sent before the cut were not taken for the old versions.
    EXPECT_EQ(ReadFile(Backups() + "/index.php"), kVersion1.at("index.php"));
    EXPECT_EQ(ReadFile(Backups() + "/lib/a.php"), kVersion1.at("lib/a.php"));
}

TEST_F(RemoteUpgradeTest, RollbackPutsTheOldVersionBack)
{
    struct Case {
        const char* name;
        UploadMode mode;
        bool cut_off;
    };
    for (const Case& c : {Case{"finished, archive mode", UploadMode::Archive, false},
                          Case{"cut off, files mode", UploadMode::Files, true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Package());
        InstallAndChange();
        const upgrade_request request = OpenAndPlan(c.mode);
        if (c.cut_off)
            fs::permissions(Package() + "/zzz", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        ASSERT_EQ(Apply(request, false), c.cut_off ? CRemoteUpgrade::Outcome::Failed : CRemoteUpgrade::Outcome::Done)
            << Log(*installer_);
        if (c.cut_off) fs::permissions(Package() + "/zzz", fs::perms::owner_write, fs::perm_options::add);
        ASSERT_EQ(Rollback(request), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
        EXPECT_EQ(Files(), Version1AsChanged());
        EXPECT_FALSE(fs::exists(Package() + "/new")) << "the folders the upgrade made stay";
        EXPECT_TRUE(fs::is_directory(Package() + "/zzz"));
        EXPECT_FALSE(fs::exists(Backups()));
        EXPECT_EQ(HelperFilesLeft(), std::vector<std::string>());
    }
}

TEST_F(RemoteUpgradeTest, RepairRestoresDeletedAndDamagedFilesAndLeavesTheConfigurationAlone)
{
    InstallAndChange();
    fs::remove(Package() + "/lib/a.php");
    WriteFile(Package() + "/index.php", "damaged");
    const upgrade_request request = OpenAndPlan(UploadMode::Archive, UpgradeKind::Repair);
    ASSERT_EQ(Apply(request, true), CRemoteUpgrade::Outcome::Done) << Log(*installer_);
    Tree expected = Version1AsChanged();
    expected["edited.php"] = kVersion1.at("edited.php");  // a stray edit is mended too
    EXPECT_EQ(Files(), expected);
    EXPECT_FALSE(fs::exists(Backups()));
    EXPECT_EQ(HelperFilesLeft(), std::vector<std::string>());
}

// Whatever inventory a path came from, it reaches FTP commands only when it stays below the
// package folder and out of the work folder.
TEST_F(RemoteUpgradeTest, APlanPathOutsideThePackageFolderIsRefusedBeforeAnythingChanges)
{
    InstallVersion("v1", kVersion1);
    OpenVersion("v2", kVersion2);
    const Tree before = ReadTree(ftp_.AccountFolder());
    for (const std::string& path : {std::string("../escaped.php"), std::string("/etc/hostname"),
                                    std::string("lib/../../x.php"), std::string("a\r\nDELE index.php"),
                                    WorkFolderName() + "/tw-unpack-x.php"}) {
        SCOPED_TRACE(path);
        for (const bool removal : {true, false}) {
            upgrade_request request;
            (removal ? request.plan.remove : request.plan.add).push_back(wxString::FromUTF8(path));
            wxString error;
            EXPECT_EQ(Apply(request, true, &error), CRemoteUpgrade::Outcome::Failed);
            EXPECT_TRUE(error.StartsWith("a path outside the package folder")) << error;
        }
    }
    EXPECT_EQ(ReadTree(ftp_.AccountFolder()), before);
}

}  // namespace
