// The gzip tar reader over real archives made by GNU tar and over hand-made hostile ones.
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "support/support.h"

#include "ArchiveTestSupport.h"
#include "PackageBytes.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

using namespace packagebytes;
using archivetest::Walk;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

class TarArchiveTest : public testsupport::SandboxedTest {
protected:
    // tar (with the given options) of the folder app/ in the sandbox, all entries relative to it.
    std::string MakeTar(const std::string& options)
    {
        const std::string out = InSandbox("app.tgz");
        const std::string cmd = "cd '" + InSandbox("app") + "' && tar " + options + " -czf '" + out +
                                "' $(ls -A) 2>&1";
        std::string log;
        EXPECT_EQ(RunCommand(cmd, &log), 0) << log;
        return ReadFile(out);
    }

    // An installation executable whose section 2 is archive; section 3 is another gzip stream,
    // so a reader that went past section 2 would see more entries.
    section_table Package(const std::string& archive)
    {
        const std::string other = Gzip(TarFile("locale-files/de/extra.txt", "must not appear") + TarEnd());
        WriteFile(InSandbox("setup.exe"), Executable("STUB", Zlib("d"), archive, other));
        section_table t;
        EXPECT_TRUE(ReadSectionTable(wxString(InSandbox("setup.exe")), t));
        return t;
    }

    std::vector<archivetest::WalkedEntry> WalkSection(const std::string& archiveBytes, bool read)
    {
        const section_table t = Package(archiveBytes);
        tar_archive tar;
        EXPECT_TRUE(tar.OpenSection(t.path, t.archive_offset, t.archive_size));
        auto entries = Walk(tar, read);
        tar.CloseSection();
        return entries;
    }
};

std::string Pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

TEST_F(TarArchiveTest, SkippingAndReadingWalkEveryEntryInOrder)
{
    const std::map<std::string, std::string> files = {
        {"empty.txt", ""},           {"one.txt", "1"},
        {"block.bin", Pattern(512)}, {"almost.bin", Pattern(511)},
        {"over.bin", Pattern(513)},  {"big/data.bin", Pattern(300000)},
        {"big/inner/", ""},
    };
    archivetest::MakeTree(InSandbox("app"), files);
    const std::string tgz = MakeTar("--format=gnu");

    const auto skipped = WalkSection(tgz, false);
    const auto read = WalkSection(tgz, true);
    ASSERT_EQ(skipped.size(), read.size());
    ASSERT_EQ(read.size(), 8u);  // 5 files, big/, big/data.bin, big/inner/
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(skipped[i].name, read[i].name);
        EXPECT_EQ(read[i].size, static_cast<int32_t>(read[i].data.size())) << read[i].name;
        auto it = files.find(read[i].name);
        if (it != files.end() && read[i].name.back() != '/') {
            EXPECT_EQ(read[i].data, it->second) << read[i].name;
        }
        EXPECT_EQ(read[i].name.find("locale-files"), std::string::npos);  // section 3 stays unread
    }
    EXPECT_NE(std::find_if(read.begin(), read.end(), [](auto& e) { return e.name == "big/inner/"; }), read.end());
}

TEST_F(TarArchiveTest, LongNamesComeFromGnuHeadersAndUstarPrefixes)
{
    const std::string part(90, 'p');
    const std::string ustarName = part + "/" + part + "/file.php";  // 190 chars: prefix + name
    const std::string gnuName = part + "/" + part + "/" + part + "/" + std::string(150, 'g') + ".php";
    const std::string tooLong = part + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                std::string(200, 'c') + "/" + std::string(200, 'd') + "/" +
                                std::string(200, 'e') + ".txt";  // over 1023 chars
    struct Case {
        const char* format;
        std::string name;
        std::string expected;
    } cases[] = {
        {"--format=ustar", ustarName, ustarName},
        {"--format=gnu", gnuName, gnuName},
        {"--format=gnu", tooLong, tooLong.substr(0, 1023)},
        {"--format=posix", gnuName, gnuName},  // pax extended header
    };
    for (const auto& c : cases) {
        RunCommand("rm -rf '" + InSandbox("app") + "'");
        archivetest::MakeTree(InSandbox("app"), {{c.name, "long"}});
        const auto entries = WalkSection(MakeTar(c.format), true);
        ASSERT_FALSE(entries.empty()) << c.format;
        for (const auto& e : entries) EXPECT_EQ(e.name.find("PaxHeader"), std::string::npos) << e.name;
        EXPECT_EQ(entries.back().name, c.expected) << c.format;
        EXPECT_EQ(entries.back().data, "long") << c.format;
    }
}

TEST_F(TarArchiveTest, ModeTextsShowTypeSetIdAndStickyBits)
{
    struct Case {
        std::string name;
        unsigned mode;
        const char* text;
        const char* digits;
    } cases[] = {
        {"plain.txt", 0644, "-rw-r--r-- ", "644"},    {"run.sh", 0755, "-rwxr-xr-x ", "755"},
        {"suid", 04755, "-rwsr-xr-x ", "755"},        {"suid-noexec", 04644, "-rwSr--r-- ", "644"},
        {"sgid", 02755, "-rwxr-sr-x ", "755"},        {"sgid-noexec", 02745, "-rwxr-Sr-x ", "745"},
        {"custom.php", 01644, "-rw-r--r-T ", "644"},  {"custom-x.php", 01755, "-rwxr-xr-t ", "755"},
        {"shared/", 01777, "drwxrwxrwt ", "777"},     {"private/", 0700, "drwx------ ", "700"},
    };
    for (const auto& c : cases) {
        archivetest::MakeTree(InSandbox("app"), {{c.name, "x"}});
        ASSERT_EQ(chmod(InSandbox("app/" + c.name).c_str(), c.mode), 0) << c.name;
    }
    ASSERT_EQ(symlink("plain.txt", InSandbox("app/link").c_str()), 0);
    const auto entries = WalkSection(MakeTar("--format=gnu"), false);
    for (const auto& c : cases) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.name == c.name; });
        ASSERT_NE(it, entries.end()) << c.name;
        EXPECT_EQ(it->mode, c.text) << c.name;
        EXPECT_EQ(it->digits, c.digits) << c.name;
    }
    auto link = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.name == "link"; });
    ASSERT_NE(link, entries.end());
    EXPECT_EQ(link->mode[0], 'l');
}

TEST_F(TarArchiveTest, OneTarSectionAtATime)
{
    const section_table t = Package(Gzip(TarFile("a.txt", "A") + TarFile("b.txt", "B") + TarEnd()));
    tar_archive first, second;
    ASSERT_TRUE(first.OpenSection(t.path, t.archive_offset, t.archive_size));
    archive_entry e;
    ASSERT_TRUE(first.NextEntry(e));
    EXPECT_FALSE(second.OpenSection(t.path, t.archive_offset, t.archive_size));
    // The refused open left the first reader where it was.
    ASSERT_TRUE(first.SkipEntry(e));
    ASSERT_TRUE(first.NextEntry(e));
    EXPECT_STREQ(e.name, "b.txt");
    EXPECT_TRUE(first.CloseSection());
    EXPECT_TRUE(first.CloseSection());  // a second close does nothing
    EXPECT_TRUE(second.OpenSection(t.path, t.archive_offset, t.archive_size));
}

TEST_F(TarArchiveTest, NextEntryAfterAPartialReadStillFindsTheNextHeader)
{
    const section_table t = Package(Gzip(TarFile("a.bin", Pattern(5000)) + TarFile("b.txt", "B") + TarEnd()));
    tar_archive tar;
    ASSERT_TRUE(tar.OpenSection(t.path, t.archive_offset, t.archive_size));
    archive_entry e;
    ASSERT_TRUE(tar.NextEntry(e));
    char buffer[100];
    EXPECT_EQ(tar.EntryReader()->Read(buffer, sizeof buffer), sizeof buffer);
    ASSERT_TRUE(tar.NextEntry(e));
    EXPECT_STREQ(e.name, "b.txt");
}

// A pax extended header ('x') carrying records, padded to whole blocks.
std::string PaxHeader(const std::string& records)
{
    char size[12];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(records.size()));
    std::string out = TarHeader("PaxHeaders/x", 'x', size) + records;
    out.resize((out.size() + 511) / 512 * 512, '\0');
    return out;
}

TEST_F(TarArchiveTest, HostileSectionsEndTheWalkCleanly)
{
    std::string badChecksum = TarFile("a.txt", "A");
    badChecksum[0] = 'b';  // the checksum no longer matches
    const std::string huge = TarHeader("././@LongLink", 'L', "77777777777") + std::string(512, 'n');
    const std::string goodTar = TarFile("ok.txt", "fine") + TarEnd();
    const std::string goodGzip = Gzip(goodTar);
    struct Case {
        const char* what;
        std::string section;
        std::size_t entries;  // entries before the walk ends
    } cases[] = {
        {"header fails its checksum", Gzip(badChecksum + TarEnd()), 0},
        {"GNU long name of 8 GB", Gzip(huge + goodTar), 0},
        {"long name without content", Gzip(TarHeader("././@LongLink", 'L', "00000001000")), 0},
        {"non-octal size", Gzip(TarHeader("x", '0', "12345678zz") + TarEnd()), 0},
        {"gzip stream cut short", goodGzip.substr(0, goodGzip.size() / 2), 0},
        {"not gzip, not tar", std::string(2000, 'z'), 0},
        {"plain tar without gzip", goodTar, 1},
        {"trailing garbage after the stream", goodGzip + "garbage", 1},
        {"two gzip members", Gzip(TarFile("one.txt", "1")) + Gzip(goodTar), 2},
        {"pax header of 8 GB", Gzip(TarHeader("pax", 'x', "77777777777") + goodTar), 0},
        {"pax header cut short", Gzip(TarHeader("pax", 'x', "00000001000")), 0},
        {"malformed pax records", Gzip(PaxHeader("zz path=x\n99 path=y\n") + goodTar), 1},
        {"pax record longer than its header", Gzip(PaxHeader("90 path=y\n") + goodTar), 1},
        {"only pax headers", Gzip(TarHeader("p", 'g', "00000000000") + TarHeader("p", 'x', "00000000000") +
                                  TarHeader("p", 'x', "00000000000") + TarHeader("p", 'x', "00000000000") +
                                  TarHeader("p", 'x', "00000000000") + TarHeader("p", 'x', "00000000000") +
                                  TarHeader("p", 'x', "00000000000") + TarHeader("p", 'x', "00000000000") +
                                  TarHeader("p", 'x', "00000000000") + goodTar), 0},
    };
    for (const auto& c : cases) {
        const section_table t = Package(c.section);
        tar_archive tar;
        ASSERT_TRUE(tar.OpenSection(t.path, t.archive_offset, t.archive_size)) << c.what;
        EXPECT_EQ(Walk(tar, true).size(), c.entries) << c.what;
    }
}

TEST_F(TarArchiveTest, EntryLongerThanTheStreamReadsWhatIsThere)
{
    char size[12];
    std::snprintf(size, sizeof size, "%011o", 100000u);
    const std::string tarBytes = TarHeader("cut.bin", '0', size) + Pattern(1024);
    for (bool read : {true, false}) {
        const section_table t = Package(Gzip(tarBytes));
        tar_archive tar;
        ASSERT_TRUE(tar.OpenSection(t.path, t.archive_offset, t.archive_size));
        archive_entry e;
        ASSERT_TRUE(tar.NextEntry(e));
        EXPECT_EQ(e.size, 100000);
        if (read) {
            std::string data(200000, '\0');
            EXPECT_EQ(tar.EntryReader()->Read(&data[0], data.size()), 1024u);
            EXPECT_EQ(tar.EntryReader()->Read(&data[0], data.size()), 0u);
        } else {
            EXPECT_FALSE(tar.SkipEntry(e));
        }
        EXPECT_FALSE(tar.NextEntry(e));
    }
}

TEST_F(TarArchiveTest, SectionOutsideTheFileDoesNotOpen)
{
    const section_table t = Package(Gzip(TarEnd()));
    tar_archive tar;
    EXPECT_FALSE(tar.OpenSection(t.path, 1 << 30, 100));
    EXPECT_FALSE(tar.OpenSection(t.path, -1, 100));
    EXPECT_FALSE(tar.OpenSection(wxString(InSandbox("missing.exe")), 0, 100));
    // A negative size is an empty section: it opens and has no entries.
    ASSERT_TRUE(tar.OpenSection(t.path, t.archive_offset, -50));
    EXPECT_TRUE(Walk(tar, false).empty());
}

}  // namespace
