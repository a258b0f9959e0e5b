/*
 * Exercises the list of created items: entries added with Record, marked with MarkDone, queried
 * with IsDone and ItemsOf, and dropped with ForgetStaleItems once the settings they were recorded
 * under no longer match. Each test builds its own list from a fixed remote settings value, changes
 * one field where needed, and checks which entries survive and what they keep. The last test runs
 * Record, MarkDone and IsDone from several threads at once on one shared list.
 */
#include "log/created_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <thread>

namespace {

// Sets every FTP field and the local folder, so each case below can differ from it in exactly one
// field.
install_settings Remote()
{
    install_settings s;
    s.ftp_host = "ftp.example.com";
    s.ftp_user = "bob";
    s.ftp_password = "secret";
    s.ftp_dir = "www";
    s.ftp_port = 21;
    s.local_dir = "/srv/www";
    s.http_url = "http://h/";
    return s;
}

TEST(CreatedItems, IsDoneLooksForADoneEntryOfThatKindAndPath)
{
    created_items items;
    // Record returns the new entry's index, and that index is what MarkDone takes later.
    const size_t first = items.Record(kRemoteItem, true, "shop/a.php", Remote(), 10);
    items.Record(kRemoteItem, true, "shop/a.php", Remote(), 10);  // recorded again, not done
    EXPECT_FALSE(items.IsDone(kRemoteItem, "shop/a.php"));
    // Marking only the first entry is enough, because IsDone looks for any done entry of that kind
    // and path and ignores the undone duplicate.
    items.MarkDone(first);
    EXPECT_TRUE(items.IsDone(kRemoteItem, "shop/a.php"));
    EXPECT_FALSE(items.IsDone(kLocalItem, "shop/a.php"));
    EXPECT_FALSE(items.IsDone(kRemoteItem, "shop/b.php"));
    items.MarkDone(99);  // out of range: ignored
}

TEST(CreatedItems, StaleItemsByKind)
{
    // One row per changed field, with the staleness expected for each kind.
    struct Case {
        const char* change;
        std::function<void(install_settings&)> apply;
        bool remote_stale;
        bool local_stale;
    };
    const Case cases[] = {
        {"nothing", [](install_settings&) {}, false, false},
        {"FTP password", [](install_settings& s) { s.ftp_password = "new"; }, true, false},
        {"FTP host", [](install_settings& s) { s.ftp_host = "other"; }, true, false},
        {"FTP user", [](install_settings& s) { s.ftp_user = "alice"; }, true, false},
        {"FTP folder", [](install_settings& s) { s.ftp_dir = "htdocs"; }, true, false},
        {"FTP port", [](install_settings& s) { s.ftp_port = 2121; }, true, false},
        {"local folder", [](install_settings& s) { s.local_dir = "/var/www"; }, false, true},
        {"web address", [](install_settings& s) { s.http_url = "http://other/"; }, false, false},
        {"package folder", [](install_settings& s) { s.package_folder_name = "x"; }, false, false},
    };
    // Each case starts from a fresh list holding one remote and one local item recorded under
    // Remote(), then checks them against a copy with one field changed. For example, a port of
    // 2121 makes only the remote item stale, a new local folder makes only the local one stale,
    // and the web address or package folder makes neither stale.
    for (const Case& c : cases) {
        created_items items;
        items.Record(kRemoteItem, false, "shop", Remote(), 0);
        // The local item's path lies under Remote().local_dir.
        items.Record(kLocalItem, false, "/srv/www/shop", Remote(), 0);
        install_settings now = Remote();
        c.apply(now);
        EXPECT_EQ(items.HasStaleItems(kRemoteItem, now), c.remote_stale) << c.change;
        EXPECT_EQ(items.HasStaleItems(kLocalItem, now), c.local_stale) << c.change;
        // Forgetting remote items leaves the list empty only when the remote item was stale.
        items.ForgetStaleItems(kRemoteItem, now);
        EXPECT_EQ(items.ItemsOf(kRemoteItem).size(), c.remote_stale ? 0u : 1u) << c.change;
        EXPECT_EQ(items.ItemsOf(kLocalItem).size(), 1u) << c.change;  // other kinds stay
    }
}

TEST(CreatedItems, ForgetKeepsCurrentItemsInOrder)
{
    created_items items;
    install_settings old_settings = Remote();
    old_settings.ftp_dir = "old";
    items.Record(kRemoteItem, false, "a", Remote(), 0);
    // The stale entry sits between two current ones, so a wrong removal would show up as a gap or
    // a reordering.
    items.Record(kRemoteItem, false, "stale", old_settings, 0);
    items.Record(kRemoteItem, true, "b", Remote(), 5);
    // Only the middle entry goes; the survivors keep their order and their file flag, size and
    // done state.
    items.ForgetStaleItems(kRemoteItem, Remote());
    const auto left = items.ItemsOf(kRemoteItem);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].path, "a");
    EXPECT_EQ(left[1].path, "b");
    EXPECT_TRUE(left[1].file);
    EXPECT_EQ(left[1].size, 5);
    EXPECT_FALSE(left[1].done);
}

// Entries share the settings they were recorded under; an entry recorded under settings that
// differ in any one field keeps its own, and so does the next entry under the first settings.
TEST(CreatedItems, EachEntryKeepsTheSettingsItWasRecordedUnder)
{
    // Each lambda changes a different single field of the settings.
    const std::function<void(install_settings&)> changes[] = {
        [](install_settings& s) { s.remote = false; },
        [](install_settings& s) { s.http_enabled = true; },
        [](install_settings& s) { s.package_folder_name = "x"; },
        [](install_settings& s) { s.ftp_host = "other"; },
        [](install_settings& s) { s.ftp_user = "alice"; },
        [](install_settings& s) { s.ftp_password = "new"; },
        [](install_settings& s) { s.ftp_dir = "htdocs"; },
        [](install_settings& s) { s.ftp_port = 2121; },
        [](install_settings& s) { s.http_url = "http://other/"; },
        [](install_settings& s) { s.http_user = "web"; },
        [](install_settings& s) { s.http_password = "pw"; },
        [](install_settings& s) { s.local_dir = "/var/www"; },
        [](install_settings& s) { s.work_dir = "w"; },
        [](install_settings& s) { s.work_dir_name = "w"; },
        [](install_settings& s) { s.ping_script_name = "p.php"; },
        [](install_settings& s) { s.setup_script_name = "s.php"; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        install_settings changed = Remote();
        changes[i](changed);
        created_items items;
        items.Record(kRemoteItem, true, "a", Remote(), 1);
        items.Record(kRemoteItem, true, "b", changed, 1);
        items.Record(kRemoteItem, true, "c", Remote(), 1);
        const auto all = items.ItemsOf(kRemoteItem);
        ASSERT_EQ(all.size(), 3u);
        EXPECT_TRUE(SameSettings(all[0].settings, Remote())) << "change " << i;
        EXPECT_TRUE(SameSettings(all[1].settings, changed)) << "change " << i;
        // This negative check shows that SameSettings notices the changed field, so the positive
        // checks around it cannot pass trivially.
        EXPECT_FALSE(SameSettings(all[1].settings, Remote())) << "change " << i;
        EXPECT_TRUE(SameSettings(all[2].settings, Remote())) << "change " << i;
    }
}

TEST(CreatedItems, UploadThreadsRecordAndMarkAtOnce)
{
    created_items items;
    // 5 threads of 300 records each give 1500 entries in the shared list.
    const int kThreads = 5, kEach = 300;
    std::vector<std::thread> threads;
    std::vector<std::vector<size_t>> indices(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const wxString path = wxString::Format("t%d/f%d", t, i);
                // Records from other threads land between this Record and the MarkDone below, so
                // the returned index must stay tied to this entry.
                const size_t index = items.Record(kRemoteItem, true, path, Remote(), i);
                items.MarkDone(index);
                indices[t].push_back(index);
                EXPECT_TRUE(items.IsDone(kRemoteItem, path));
            }
        });
    for (auto& thread : threads) thread.join();
    std::set<size_t> unique;
    for (const auto& list : indices) unique.insert(list.begin(), list.end());
    // 1500 distinct indices mean no two concurrent Records were given the same slot.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kEach));
    // If any MarkDone had hit the wrong entry, some entry would be left undone here.
    for (const created_item& item : items.ItemsOf(kRemoteItem)) EXPECT_TRUE(item.done) << item.path;
}

}  // namespace
