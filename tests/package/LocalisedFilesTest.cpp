// Extraction of section 3 into the driver's folder.
#include "package/ExtractLocalisedFiles.h"
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "platform/LogSink.h"
#include "support/support.h"

#include "PackageBytes.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace packagebytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Keeps each logged message as a std::string, so a test can count refusals and expect none on
// clean input.
class CollectingLog : public LogSink {
public:
    void Write(const wxString& message) override { lines.push_back(message.ToStdString()); }
    std::vector<std::string> lines;
};

// A folder entry: type '5', a size field of eleven zero digits and mode 0755, with no data blocks
// after the header.
std::string Folder(const std::string& name) { return TarHeader(name, '5', "00000000000", 0755); }

class LocalisedFilesTest : public testsupport::SandboxedTest {
protected:
    section_table Package(const std::string& localisedTar)
    {
        // The sections are a stub, a zlib description, a gzip tar holding only end blocks, and the
        // gzip localised tar. The table read back gives Extract its offset and size.
        WriteFile(InSandbox("setup.exe"), Executable("STUB", Zlib("d"), Gzip(TarEnd()), Gzip(localisedTar)));
        section_table t;
        EXPECT_TRUE(ReadSectionTable(wxString(InSandbox("setup.exe")), t));
        return t;
    }
    bool Extract(const section_table& t)
    {
        // Extracts into the sandbox's "driver" folder, collecting locale names into locales_ and
        // messages into log_.
        return ExtractLocalisedFiles(t.path, t.localised_offset, t.localised_size, wxString(InSandbox("driver")),
                                     locales_, &log_);
    }
    std::vector<std::string> Locales() const
    {
        std::vector<std::string> out;
        for (const auto& l : locales_.Names()) out.push_back(l.ToStdString());
        return out;
    }

    LocaleFolderList locales_;
    CollectingLog log_;
};

TEST_F(LocalisedFilesTest, WritesFilesAndRegistersLocaleFolders)
{
    const section_table t = Package(Folder("locale-files/") + Folder("locale-files/fr/") +
                                    TarFile("locale-files/fr/licence.txt", "Licence FR") + Folder("locale-files/fr/sub/") +
                                    Folder("locale-files/de_DE/") +
                                    TarFile("locale-files/de_DE\\readme.txt", "Liesmich") + TarEnd());
    ASSERT_TRUE(Extract(t));
    // Locales appear in tar order, one per top-level folder under locale-files. The sub folder
    // inside fr adds no locale.
    EXPECT_EQ(Locales(), (std::vector<std::string>{"fr", "de_DE"}));
    EXPECT_EQ(ReadFile(InSandbox("driver/locale-files/fr/licence.txt")), "Licence FR");
    // The backslash in the tar name becomes a path separator on disk.
    EXPECT_EQ(ReadFile(InSandbox("driver/locale-files/de_DE/readme.txt")), "Liesmich");
    EXPECT_FALSE(std::filesystem::exists(InSandbox("driver/locale-files/fr/sub")));  // folders are not made
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(LocalisedFilesTest, RefusesNamesThatLeaveLocaleFiles)
{
    // Each name leaves locale-files by "..", an absolute path, a backslash or another top folder.
    // "locale-files-2" only shares the prefix.
    const char* refused[] = {"../escaped.txt",         "locale-files/../escaped.txt", "/tmp/absolute.txt",
                             "elsewhere/file.txt",     "locale-files/fr/../../x.txt", "locale-files\\..\\bs.txt",
                             "locale-files-2/file.txt"};
    std::string tar;
    for (const char* name : refused) tar += TarFile(name, "evil");
    tar += Folder("locale-files/../") + Folder("other/de/") + TarFile("locale-files/it/ok.txt", "ok") + TarEnd();
    ASSERT_TRUE(Extract(Package(tar)));
    EXPECT_EQ(ReadFile(InSandbox("driver/locale-files/it/ok.txt")), "ok");
    EXPECT_TRUE(Locales().empty());
    // One log line per refused file plus two for the refused folders "locale-files/../" and
    // "other/de/".
    EXPECT_EQ(log_.lines.size(), std::size(refused) + 2);
    std::size_t files = 0;
    // Counting regular files across the whole sandbox shows that no refused name was written
    // anywhere.
    for (auto& e : std::filesystem::recursive_directory_iterator(Sandbox())) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // setup.exe and ok.txt
}

TEST_F(LocalisedFilesTest, FailsWhenATarIsOpenOrTheFolderCannotBeMade)
{
    const section_table t = Package(TarFile("locale-files/fr/a.txt", "a") + TarEnd());
    // A file where the folder should be.
    WriteFile(InSandbox("driver"), "not a folder");
    // A plain file where the target folder belongs makes Extract return false.
    EXPECT_FALSE(Extract(t));
    std::filesystem::remove(InSandbox("driver"));
    {
        tar_archive other;
        ASSERT_TRUE(other.OpenSection(t.path, t.localised_offset, t.localised_size));
        // While other holds a tar open in this scope, the extraction returns false. Leaving the
        // scope releases it.
        EXPECT_FALSE(Extract(t));
    }
    // Afterwards the tar guard is free again.
    tar_archive again;
    EXPECT_TRUE(again.OpenSection(t.path, t.localised_offset, t.localised_size));
}

// What an earlier extraction (another package's, say) left goes first, so it can never be shown
// for this package; links left there are removed, never followed, and never written through.
TEST_F(LocalisedFilesTest, ClearsWhatAnEarlierExtractionLeftWithoutFollowingLinks)
{
    namespace fs = std::filesystem;
    const section_table t = Package(TarFile("locale-files/fr/a.txt", "a") + TarEnd());
    fs::create_directories(InSandbox("outside"));
    WriteFile(InSandbox("outside/keep.txt"), "keep");
    fs::create_directories(InSandbox("driver/locale-files/de"));
    WriteFile(InSandbox("driver/locale-files/de/notes.txt"), "another package's notes");
    fs::create_directories(InSandbox("driver/locale-files/fr"));
    // The leftover a.txt is a link to a file outside. Extraction must replace the link, and
    // keep.txt staying "keep" shows nothing was written through it.
    fs::create_symlink(InSandbox("outside/keep.txt"), InSandbox("driver/locale-files/fr/a.txt"));
    fs::create_directory_symlink(InSandbox("outside"), InSandbox("driver/locale-files/linked"));
    ASSERT_TRUE(Extract(t));
    EXPECT_EQ(ReadFile(InSandbox("driver/locale-files/fr/a.txt")), "a");
    // symlink_status looks at the entry itself and not its target, so a leftover link would still
    // count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(InSandbox("driver/locale-files/de"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(InSandbox("driver/locale-files/linked"))));
    EXPECT_EQ(ReadFile(InSandbox("outside/keep.txt")), "keep");

    // The whole folder a link to the user's files: the link goes, the files stay.
    fs::remove_all(InSandbox("driver/locale-files"));
    fs::create_directory_symlink(InSandbox("outside"), InSandbox("driver/locale-files"));
    ASSERT_TRUE(Extract(t));
    EXPECT_FALSE(fs::is_symlink(InSandbox("driver/locale-files")));
    EXPECT_EQ(ReadFile(InSandbox("driver/locale-files/fr/a.txt")), "a");
    EXPECT_EQ(ReadFile(InSandbox("outside/keep.txt")), "keep");
    // No fr folder inside outside shows that the extraction went into a real folder, not through
    // the removed link.
    EXPECT_FALSE(fs::exists(InSandbox("outside/fr")));
}

TEST_F(LocalisedFilesTest, EmptySectionHasNoEntries)
{
    // All three sections are empty, so every trailer offset equals the stub's size.
    WriteFile(InSandbox("setup.exe"), Executable("STUB", "", "", ""));
    section_table t;
    ASSERT_TRUE(ReadSectionTable(wxString(InSandbox("setup.exe")), t));
    EXPECT_TRUE(Extract(t));
    EXPECT_TRUE(Locales().empty());
    // Even with no entries, the extraction leaves an existing driver/locale-files folder.
    EXPECT_TRUE(std::filesystem::is_directory(InSandbox("driver/locale-files")));
}

}  // namespace
