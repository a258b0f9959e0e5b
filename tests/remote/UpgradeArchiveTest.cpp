// The upgrade's small archive: what it holds reads back through the driver's own tar reader under
// the same names (long ones split into the ustar prefix), and a name ustar cannot carry is refused.
#include "engine/remote/UpgradeArchive.h"

#include "package/archive_entry.h"
#include "package/entry_reader.h"
#include "package/tar_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// Tests the upgrade archive against the ustar name limits and against the tar reader the driver
// uses, so entries must read back under the names they were written with. TextReader hands a
// string's bytes out as an entry_reader. ReadBack opens the archive's section and collects each
// entry's name and content into a map. One test checks which names fit, and that data ending early
// spoils the archive; the other compares a closed archive with what was added.
class TextReader : public entry_reader {
public:
    explicit TextReader(std::string text) : text_(std::move(text)) {}
    std::size_t Read(void* buffer, std::size_t length) override
    {
        // Takes no more than what is left, so once the text is used up it returns 0, which ends
        // ReadBack's read loop.
        const std::size_t count = std::min(length, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, count);
        at_ += count;
        return count;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

std::map<std::string, std::string> ReadBack(const section_table& table)
{
    std::map<std::string, std::string> entries;
    tar_archive reader;
    // A section that won't open yields an empty map, so the comparison fails instead of the test
    // crashing.
    if (!reader.OpenSection(table.path, table.archive_offset, table.archive_size)) return entries;
    archive_entry entry;
    while (reader.NextEntry(entry)) {
        std::string data;
        // An entry without a content reader, such as a folder, is stored with empty data.
        if (entry_reader* content = reader.EntryReader()) {
            char buffer[4096];
            for (std::size_t got; (got = content->Read(buffer, sizeof buffer)) > 0;) data.append(buffer, got);
        }
        entries[entry.name] = data;
    }
    reader.CloseSection();
    return entries;
}

TEST(UpgradeArchive, NamesReadBackAsWrittenAndTooLongOnesAreRefused)
{
    // The 120-character folder goes into the ustar prefix, which holds up to 155 bytes, while the
    // final part must fit the 100-byte name field.
    const std::string folder(120, 'd');
    const struct {
        std::string name;
        bool fits;
    } cases[] = {
        {"u/index.php", true},
        {"u/" + std::string(98, 'n'), true},                      // exactly the name field
        {"u/" + folder + "/config.php", true},                    // split into prefix and name
        {"u/lib/" + std::string(99, 'x') + ".php", false},        // the last part alone is too long
        {"u/" + folder + "/" + folder + "/f.php", false},         // the prefix would be too long
    };
    CUpgradeArchive archive;
    ASSERT_TRUE(archive.Open());
    ASSERT_TRUE(archive.AddFolder("u/new/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CUpgradeArchive::NameFits(wxString::FromUTF8(c.name)), c.fits);
        // Each case gets content of a different length: for "u/index.php", 11 characters, that is
        // the text followed by 77 dots.
        const std::string content = "contents of " + c.name + std::string(c.name.size() * 7, '.');
        TextReader data(content);
        EXPECT_EQ(archive.AddFile(wxString::FromUTF8(c.name), data, static_cast<std::int64_t>(content.size()), 0644),
                  c.fits);
    }
    // Data that ends before its size spoils the archive.
    TextReader short_data("short");
    // The reader gives 5 bytes and then 0, short of the 100 declared.
    EXPECT_FALSE(archive.AddFile("u/short.txt", short_data, 100, 0644));
    EXPECT_FALSE(archive.Close());
}

TEST(UpgradeArchive, WhatItHoldsReadsBackThroughTheDriversReader)
{
    // The path is 123 characters with its "u/", too long for the name field, so reading it back
    // also tests the prefix split.
    const std::string folder = std::string(60, 'd') + "/" + std::string(60, 'e');
    const std::map<std::string, std::string> files = {
        {"u/index.php", "<?php echo 'two';"},
        {"u/empty.txt", ""},
        {"u/" + folder + "/config.php.new", std::string(5000, 'c')},
    };
    CUpgradeArchive archive;
    ASSERT_TRUE(archive.Open());
    ASSERT_TRUE(archive.AddFolder("u/" + folder + "/"));
    for (const auto& [name, content] : files) {
        TextReader data(content);
        ASSERT_TRUE(archive.AddFile(wxString::FromUTF8(name), data, static_cast<std::int64_t>(content.size()), 0644));
    }
    ASSERT_TRUE(archive.Close());
    // 17 is the length of "<?php echo 'two';". The folder adds nothing.
    EXPECT_EQ(archive.Unpacked(), 17 + 0 + 5000);
    std::map<std::string, std::string> expected = files;
    // The folder added with AddFolder reads back as an entry of its own with empty data.
    expected["u/" + folder + "/"] = "";
    EXPECT_EQ(ReadBack(archive.Section()), expected);
}

}  // namespace
