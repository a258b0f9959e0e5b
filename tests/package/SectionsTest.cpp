// The trailer, section 1 and the archive kind.
#include "package/DetectArchiveKind.h"
#include "package/UnpackDescription.h"
#include "package/section_table.h"
#include "support/support.h"

#include "PackageBytes.h"

#include <filesystem>

namespace {

using namespace packagebytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

class SectionsTest : public testsupport::SandboxedTest {
protected:
    wxString Write(const std::string& bytes)
    {
        WriteFile(InSandbox("setup.exe"), bytes);
        return wxString(InSandbox("setup.exe"));
    }
};

TEST_F(SectionsTest, ReadsTheSectionsFromTheTrailer)
{
    const wxString path = Write(Executable("STUB!", "desc", "archive-bytes", "loc"));
    section_table t;
    ASSERT_TRUE(ReadSectionTable(path, t));
    EXPECT_EQ(t.path, path);
    EXPECT_EQ(t.description_offset, 5);
    EXPECT_EQ(t.description_size, 4);
    EXPECT_EQ(t.archive_offset, 9);
    EXPECT_EQ(t.archive_size, 13);
    EXPECT_EQ(t.localised_offset, 22);
    EXPECT_EQ(t.localised_size, 3);

    EXPECT_TRUE(ClearArchiveSection(t));
    EXPECT_EQ(t.archive_offset, 0);
    EXPECT_EQ(t.archive_size, 0);
}

TEST_F(SectionsTest, RefusesTrailersThatDoNotDescribeTheFile)
{
    const std::string body(100, 'x');  // file size 116, sections end at 100
    struct Case {
        const char* what;
        int32_t leading, first, second, third;
        bool valid;
    } cases[] = {
        {"all sections empty at the trailer", 0, 100, 100, 100, true},
        {"offset beyond the file", 0, 10, 20, 117, false},
        {"section 3 inside the trailer", 0, 10, 20, 101, false},
        {"offsets out of order", 0, 50, 20, 60, false},
        {"negative offset", 0, -5, 20, 60, false},
        {"leading offset beyond the file", 200, 10, 20, 60, false},
        {"leading offset negative", -1, 10, 20, 60, false},
    };
    for (const auto& c : cases) {
        section_table t;
        EXPECT_EQ(ReadSectionTable(Write(WithTrailer(body, c.leading, c.first, c.second, c.third)), t), c.valid)
            << c.what;
        if (c.valid) {
            EXPECT_GE(t.description_size, 0);
            EXPECT_GE(t.archive_size, 0);
            EXPECT_GE(t.localised_size, 0);
        }
    }
    section_table t;
    EXPECT_FALSE(ReadSectionTable(Write("short"), t));
    EXPECT_FALSE(ReadSectionTable(wxString(InSandbox("missing.exe")), t));
}

TEST_F(SectionsTest, UnpacksTheDescriptionWithoutReadingBeyondIt)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "item " + std::to_string(i) + "\n";  // many input chunks
    // Section 2 starts with a second zlib stream: reading past section 1 would append it.
    const wxString path = Write(Executable("stub", Zlib(text), Zlib("NOT PART OF IT"), ""));
    section_table t;
    ASSERT_TRUE(ReadSectionTable(path, t));
    wxString out;
    ASSERT_TRUE(UnpackDescription(t, wxString(Sandbox()), out));
    EXPECT_EQ(out, wxString(InSandbox(kDescriptionTempFileName)));
    EXPECT_EQ(ReadFile(InSandbox(kDescriptionTempFileName)), text);
}

TEST_F(SectionsTest, DamagedOrEmptyDescriptionGivesWhatCouldBeInflated)
{
    const std::string text(20000, 'a');
    const std::string stream = Zlib(text);
    struct Case {
        const char* what;
        std::string section;
        bool someText;
    } cases[] = {
        {"cut short", stream.substr(0, stream.size() / 2), true},
        {"garbage", std::string(300, '\x7f'), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        section_table t;
        ASSERT_TRUE(ReadSectionTable(Write(Executable("stub", c.section, "", "")), t));
        wxString out;
        ASSERT_TRUE(UnpackDescription(t, wxString(Sandbox()), out)) << c.what;
        const std::string got = ReadFile(out.ToStdString());
        EXPECT_EQ(text.compare(0, got.size(), got), 0) << c.what;
        EXPECT_EQ(!got.empty(), c.someText) << c.what;
        EXPECT_LT(got.size(), text.size()) << c.what;
    }
}

TEST_F(SectionsTest, UnpackFailsOnlyWhenTheExecutableIsMissing)
{
    section_table t;
    t.path = InSandbox("gone.exe");
    wxString out;
    EXPECT_FALSE(UnpackDescription(t, wxString(Sandbox()), out));
    EXPECT_FALSE(std::filesystem::exists(InSandbox(kDescriptionTempFileName)));

    ASSERT_TRUE(ReadSectionTable(Write(Executable("stub", Zlib("x"), "", "")), t));
    EXPECT_TRUE(UnpackDescription(t, wxString(InSandbox("no/such/folder")), out));
}

TEST_F(SectionsTest, DetectsTheArchiveKindFromTwoBytes)
{
    struct Case {
        std::string archive;
        ArchiveKind before, after;
    } cases[] = {
        {"\x1f\x8b rest", ArchiveUnknown, ArchiveTarGzip},
        {"PK not really a zip", ArchiveUnknown, ArchiveZip},
        {"ustar", ArchiveZip, ArchiveUnknown},
        {"P", ArchiveZip, ArchiveZip},  // shorter than 2 bytes: unchanged
        {"", ArchiveTarGzip, ArchiveTarGzip},
    };
    for (const auto& c : cases) {
        section_table t;
        ASSERT_TRUE(ReadSectionTable(Write(Executable("stub", "d", c.archive, "loc")), t));
        ArchiveKind kind = c.before;
        DetectArchiveKind(t, kind);
        EXPECT_EQ(kind, c.after) << c.archive;
    }
}

}  // namespace
