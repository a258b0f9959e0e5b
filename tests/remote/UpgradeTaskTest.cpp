// The engine's upgrade of an installation recorded on an FTP account, as a run starts it: the
// record's inventory from the installation, the server's from the helper, the plan, the question
// about the user's changes, the apply, and the record's inventory of the new version.
#include "UpgradeFixture.h"

#include "state/RecordKey.h"
#include "state/install_records.h"

namespace {

using namespace remotetest;
using testsupport::WriteFile;

const Tree kFirst = {{"index.php", "<?php echo 1;"}, {"config.php", "<?php $db = 1;"}, {"page.php", "page 1"},
                     {"lib/dropped.php", "dropped"}, {"lib/same.php", "same"}};
const Tree kSecond = {{"index.php", "<?php echo 2;"}, {"config.php", "<?php $db = 2;"}, {"page.php", "page 2"},
                      {"lib/same.php", "same"}, {"lib/new.php", "new"}};

class UpgradeTaskTest : public UpgradeTest {
protected:
    void SetUp() override
    {
        UpgradeTest::SetUp();
        manifest_extra_ = "\"config_files\": [{\"path\": \"config.php\"}]";
    }
};

TEST_F(UpgradeTaskTest, ARecordedInstallationOnTheServerIsUpgradedByTheEnginesTask)
{
    for (const bool replace_changed : {false, true}) {
        SCOPED_TRACE(replace_changed ? "changed files replaced" : "changed files kept");
        std::filesystem::remove_all(Package());
        InstallVersion(replace_changed ? "first-b" : "first", kFirst);
        // The installation kept what it made; the done page saves the record.
        const wxString key = RecordKey(EngineTestAccess::Settings(*installer_));
        install_records records;
        installer_->OpenRecords(records);
        ASSERT_TRUE(records.Save(true));
        file_inventory made;
        ASSERT_TRUE(records.ReadInventory(key, made));
        EXPECT_EQ(Shown(made), Shown(InventoryOf(kFirst)));
        WriteFile(Package() + "/config.php", "<?php $db = 'mine';");
        WriteFile(Package() + "/page.php", "my page");
        WriteFile(Package() + "/uploads/mine.txt", "mine");

        OpenVersion(replace_changed ? "second-b" : "second", kSecond, UploadMode::Archive);
        ASSERT_TRUE(installer_->BeginUpgrade(key));
        recorder_.answer_yes = replace_changed;
        recorder_.Clear();
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartUpgrade(*installer_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::Done, DONE_UPGRADE))
            << recorder_.TextOf(ReportKind::Error, ERROR_UPGRADE) << Log(*installer_);

        Tree expected = kSecond;
        expected["config.php"] = "<?php $db = 'mine';";
        expected["config.php.new"] = kSecond.at("config.php");
        if (!replace_changed) expected["page.php"] = "my page";
        expected["uploads/mine.txt"] = "mine";
        EXPECT_EQ(Files(), expected);
        const wxString summary = recorder_.TextOf(ReportKind::Done, DONE_UPGRADE);
        EXPECT_NE(summary.Find(wxString::Format("Files added: 1, replaced: %d, removed: 1.", replace_changed ? 2 : 1)),
                  wxNOT_FOUND)
            << summary;
        ASSERT_TRUE(records.ReadInventory(key, made));
        EXPECT_EQ(Shown(made), Shown(InventoryOf(kSecond)));
        EXPECT_TRUE(HelperFilesLeft().empty());
    }
}

}  // namespace
