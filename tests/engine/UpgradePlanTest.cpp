/*
 * A table-driven test of PlanUpgrade. Each PlanCase gives three file inventories: what the earlier
 * installation's record holds, what is in the installed tree now, and what the new package
 * carries. It also gives the names treated as configuration and the upgrade_plan expected back.
 * The one TEST runs every case through PlanUpgrade and compares the plan's six name lists one by
 * one. Cases cover both upgrade and repair.
 */
#include "engine/base/UpgradePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<wxString>;

// Carries both size and digest, so contents of equal size can still be told apart.
inventory_entry Digest(std::uint64_t size, const std::string& sha) { return {size, sha}; }
// Entry with a size but no digest, as a listing that reports sizes only would give.
inventory_entry SizeOnly(std::uint64_t size) { return {size, ""}; }

struct PlanCase {
    const char* name;
    UpgradeKind kind;
    // From the earlier installation's record; an empty inventory models a record that has none, so
    // no file can be proved to belong to the installation.
    file_inventory recorded;
    // What is found in the installed tree now, including files the user made or edited.
    file_inventory present;
    file_inventory package;
    // Names planned as configuration: an edited one lands in keep_config instead of changed, and
    // repair leaves an edited one alone.
    std::set<wxString> config;
    upgrade_plan expected;
};

// The argument order must match the member order of upgrade_plan's aggregate initialisation; a
// swap would move names between lists in every case that uses it.
upgrade_plan Expect(Names add, Names replace, Names remove, Names keep_config, Names changed, Names kept_removed)
{
    return {add, replace, remove, keep_config, changed, kept_removed};
}

// A value-initialised plan, used where a case expects no work at all.
const upgrade_plan kNothing;

std::vector<PlanCase> Cases()
{
    // v1 and v2 both have size 10, but edit has 12. So SizeOnly(12) against a recorded v1 counts
    // as changed, while SizeOnly(10) counts as "as made", and the package digest then decides. For
    // example, package v2 leads to replace and package v1 leads to nothing.
    const auto v1 = Digest(10, "a1");
    const auto v2 = Digest(10, "b2");  // same size as v1: only the digest tells them apart
    const auto edit = Digest(12, "e3");
    return {
        {"UnchangedFileTheNewVersionChangesIsReplaced", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", v1}},
         {{"a.php", v2}}, {}, Expect({}, {"a.php"}, {}, {}, {}, {})},
        {"SameInAllThreeTravelsNot", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", v1}}, {{"a.php", v1}}, {},
         kNothing},
        {"NewFileIsAdded", UpgradeKind::Upgrade, {}, {}, {{"new/b.php", v2}}, {}, Expect({"new/b.php"}, {}, {}, {}, {}, {})},
        {"FileTheUserDeletedComesBack", UpgradeKind::Upgrade, {{"a.php", v1}}, {}, {{"a.php", v2}}, {},
         Expect({"a.php"}, {}, {}, {}, {}, {})},
        {"DroppedUnchangedFileIsRemoved", UpgradeKind::Upgrade, {{"old.php", v1}}, {{"old.php", v1}}, {}, {},
         Expect({}, {}, {"old.php"}, {}, {}, {})},
        {"DroppedFileTheUserChangedIsKept", UpgradeKind::Upgrade, {{"old.php", v1}}, {{"old.php", edit}}, {}, {},
         Expect({}, {}, {}, {}, {}, {"old.php"})},
        {"DroppedFileAlreadyGoneIsNoWork", UpgradeKind::Upgrade, {{"old.php", v1}}, {}, {}, {}, kNothing},
        {"UserEditedConfigurationIsKept", UpgradeKind::Upgrade, {{"config.php", v1}}, {{"config.php", edit}},
         {{"config.php", v2}}, {"config.php"}, Expect({}, {}, {}, {"config.php"}, {}, {})},
        {"UntouchedConfigurationIsReplaced", UpgradeKind::Upgrade, {{"config.php", v1}}, {{"config.php", v1}},
         {{"config.php", v2}}, {"config.php"}, Expect({}, {"config.php"}, {}, {}, {}, {})},
        {"UserEditedOtherFileAwaitsLeave", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", edit}}, {{"a.php", v2}}, {},
         Expect({}, {}, {}, {}, {"a.php"}, {})},
        {"UserEditTheNewVersionDoesNotTouchStays", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", edit}},
         {{"a.php", v1}}, {}, kNothing},
        {"UserAlreadyHasTheNewContents", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", v2}}, {{"a.php", v2}}, {},
         kNothing},
        {"UnknownUserFileIsNeverTouched", UpgradeKind::Upgrade, {}, {{"mine.txt", edit}}, {}, {}, kNothing},
        {"UnknownFileOfAPackageNameCountsAsChanged", UpgradeKind::Upgrade, {}, {{"a.php", edit}}, {{"a.php", v2}}, {},
         Expect({}, {}, {}, {}, {"a.php"}, {})},
        // A record without an inventory: nothing can be proved ours, so nothing goes.
        {"WithoutRecordedInventoryNothingIsRemoved", UpgradeKind::Upgrade, {}, {{"old.php", v1}, {"a.php", v1}},
         {{"a.php", v1}}, {}, kNothing},
        // Sizes only (an FTP listing): the recorded size says "as made", the digests decide the rest.
        {"SizesOnlyMatchingTheRecordIsReplaced", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", SizeOnly(10)}},
         {{"a.php", v2}}, {}, Expect({}, {"a.php"}, {}, {}, {}, {})},
        {"SizesOnlyMatchingTheRecordWithSamePackageCopyStays", UpgradeKind::Upgrade, {{"a.php", v1}},
         {{"a.php", SizeOnly(10)}}, {{"a.php", v1}}, {}, kNothing},
        {"SizesOnlyOfAnotherSizeIsChanged", UpgradeKind::Upgrade, {{"a.php", v1}}, {{"a.php", SizeOnly(12)}},
         {{"a.php", v2}}, {}, Expect({}, {}, {}, {}, {"a.php"}, {})},
        {"SizesOnlyDroppedFileOfRecordedSizeIsRemoved", UpgradeKind::Upgrade, {{"old.php", v1}},
         {{"old.php", SizeOnly(10)}}, {}, {}, Expect({}, {}, {"old.php"}, {}, {}, {})},
        {"RepairRestoresMissingAndDamaged", UpgradeKind::Repair, {{"a.php", v1}, {"b.php", v1}, {"c.php", v1}},
         {{"b.php", edit}, {"c.php", v1}}, {{"a.php", v1}, {"b.php", v1}, {"c.php", v1}}, {},
         Expect({"a.php"}, {"b.php"}, {}, {}, {}, {})},
        {"RepairLeavesConfigurationAndUserFiles", UpgradeKind::Repair, {{"config.php", v1}},
         {{"config.php", edit}, {"mine.txt", edit}}, {{"config.php", v1}}, {"config.php"}, kNothing},
        {"RepairWritesAMissingConfiguration", UpgradeKind::Repair, {{"config.php", v1}}, {}, {{"config.php", v1}},
         {"config.php"}, Expect({"config.php"}, {}, {}, {}, {}, {})},
    };
}

TEST(UpgradePlanTest, DecidesEachFileByTheThreeInventories)
{
    for (const PlanCase& c : Cases()) {
        // Failures inside the loop are reported with the case's name.
        SCOPED_TRACE(c.name);
        const upgrade_plan plan = PlanUpgrade(c.kind, c.recorded, c.present, c.package, c.config);
        // Each list is checked on its own, so a failure shows which list went wrong.
        EXPECT_EQ(plan.add, c.expected.add);
        EXPECT_EQ(plan.replace, c.expected.replace);
        EXPECT_EQ(plan.remove, c.expected.remove);
        EXPECT_EQ(plan.keep_config, c.expected.keep_config);
        EXPECT_EQ(plan.changed, c.expected.changed);
        EXPECT_EQ(plan.kept_removed, c.expected.kept_removed);
    }
}

}  // namespace
