// The zip reader over real archives made by zip(1), inside an installation executable.
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"
#include "support/support.h"

#include "ArchiveTestSupport.h"
#include "PackageBytes.h"

#include <algorithm>

namespace {

using namespace packagebytes;
using archivetest::Walk;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

class ZipArchiveTest : public testsupport::SandboxedTest {
protected:
    std::string MakeZip(const std::map<std::string, std::string>& files)
    {
        archivetest::MakeTree(InSandbox("app"), files);
        std::string log;
        EXPECT_EQ(RunCommand("cd '" + InSandbox("app") + "' && zip -q -r '" + InSandbox("app.zip") + "' . 2>&1", &log),
                  0)
            << log;
        return ReadFile(InSandbox("app.zip"));
    }

    // section 2 = archive, followed by a gzip section 3 and the trailer.
    section_table Package(const std::string& archive)
    {
        WriteFile(InSandbox("setup.exe"),
                  Executable("STUB", Zlib("d"), archive, Gzip(TarFile("locale-files/x", "x") + TarEnd())));
        section_table t;
        EXPECT_TRUE(ReadSectionTable(wxString(InSandbox("setup.exe")), t));
        return t;
    }
};

TEST_F(ZipArchiveTest, ReadsAZipSectionFollowedByOtherBytes)
{
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    const std::map<std::string, std::string> files = {
        {"index.php", "<?php echo 1;"}, {"lib/big.bin", big}, {"lib/empty.txt", ""}, {"docs/", ""}};
    const section_table t = Package(MakeZip(files));
    zip_archive zip;
    ASSERT_TRUE(zip.OpenSection(t.path, t.archive_offset, t.archive_size));
    const auto entries = Walk(zip, true, 4096);
    std::map<std::string, std::string> got;
    for (const auto& e : entries) {
        EXPECT_EQ(e.mode, "") << e.name;
        EXPECT_EQ(e.digits, "") << e.name;
        EXPECT_EQ(e.size, static_cast<int32_t>(e.data.size())) << e.name;
        got[e.name] = e.data;
    }
    EXPECT_EQ(got["index.php"], "<?php echo 1;");
    EXPECT_EQ(got["lib/big.bin"], big);
    EXPECT_EQ(got.count("lib/empty.txt"), 1u);
    EXPECT_EQ(got.count("docs/"), 1u);
    // SkipEntry has nothing to do for zip.
    zip.CloseSection();
    ASSERT_TRUE(zip.OpenSection(t.path, t.archive_offset, t.archive_size));
    EXPECT_EQ(Walk(zip, false).size(), entries.size());
}

TEST_F(ZipArchiveTest, UnreadableZipOpensWithNoEntries)
{
    const std::string real = MakeZip({{"a.txt", "A"}});
    struct Case {
        const char* what;
        std::string section;
    } cases[] = {
        {"PK then garbage", "PK" + std::string(5000, 'q')},
        {"central directory cut off", real.substr(0, real.size() - 30)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const section_table t = Package(c.section);
        zip_archive zip;
        ASSERT_TRUE(zip.OpenSection(t.path, t.archive_offset, t.archive_size)) << c.what;
        EXPECT_TRUE(Walk(zip, true).empty()) << c.what;
    }
}

TEST_F(ZipArchiveTest, OneZipSectionAtATimeBesideATarSection)
{
    const section_table t = Package(MakeZip({{"a.txt", "A"}, {"b.txt", "B"}}));
    zip_archive first, second;
    tar_archive tar;
    ASSERT_TRUE(first.OpenSection(t.path, t.archive_offset, t.archive_size));
    EXPECT_FALSE(second.OpenSection(t.path, t.archive_offset, t.archive_size));
    EXPECT_TRUE(tar.OpenSection(t.path, t.localised_offset, t.localised_size));
    EXPECT_EQ(Walk(first, true).size(), 2u);
    first.CloseSection();
    EXPECT_TRUE(second.OpenSection(t.path, t.archive_offset, t.archive_size));
}

}  // namespace
