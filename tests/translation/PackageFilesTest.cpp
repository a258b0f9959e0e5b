/*
 * Builds small item files from ItemNode trees, opens them with item_file and hands them to
 * localised_files, which writes translation catalogs from item 1061 and plug-in files from item
 * 1067 below a sandboxed driver folder. SetUp creates that folder. Open rewrites description.bin
 * and reopens items_, so a test may call it again for new content. The CollectingLog receives the
 * store's log lines, and the tests count them to see each refusal. The plug-in test copies the
 * zlib library mapped into this process, which makes its loads real.
 */
#include "translation/localised_files.h"

#include "ItemFileBuilder.h"
#include "package/item_file.h"
#include "support/support.h"
#include "CollectingLog.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <filesystem>
#include <fstream>

namespace {

using testsupport::ReadFile;

// The path of a real shared library this test already uses (zlib), to stand for a plug-in.
std::string LoadedLibraryPath(const std::string& needle)
{
    // Linux lists each mapping of the process on its own line, and a mapped file's path starts at
    // the line's first slash.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        // The first matching line wins, and the result runs from that slash to the end of the
        // line. An empty result means nothing matched.
        if (slash != std::string::npos && line.find(needle) != std::string::npos) return line.substr(slash);
    }
    return std::string();
}

// The needle only has to occur somewhere in a line, so equality is required: a path counts only
// when it is mapped under exactly that name.
bool IsLoaded(const std::string& path) { return LoadedLibraryPath(path) == path; }

ItemNode Catalog(int32_t id, const std::string& mo, const std::string& locale)
{
    // A catalog entry is a list holding the .mo bytes as blob 1 and the locale name as string 2.
    return ItemNode::List(id, {ItemNode::Blob(1, mo), ItemNode::String(2, locale)});
}

ItemNode PluginFile(int32_t id, const std::string& name, const std::string& bytes)
{
    // The file's name travels as string 0, attached to the blob that holds the file's bytes.
    return ItemNode::Blob(id, bytes).With({ItemNode::String(0, name)});
}

ItemNode Plugin(int32_t id, const std::string& folder, std::vector<ItemNode> files)
{
    // A plug-in is a list holding its folder name as string 1 and its files as list 2.
    return ItemNode::List(id, {ItemNode::String(1, folder), ItemNode::List(2, std::move(files))});
}

class PackageFilesTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        driver_ = InSandbox("app/driver");
        // Full mode also creates the missing "app" parent.
        wxFileName::Mkdir(driver_, 0755, wxPATH_MKDIR_FULL);
    }

    bool Open(const std::vector<ItemNode>& nodes)
    {
        // Each call overwrites the same file, so items_ only ever reflects the latest nodes.
        testsupport::WriteFile(InSandbox("description.bin"), BuildItemFile(nodes));
        return items_.Open(InSandbox("description.bin"));
    }

    std::string driver_;
    item_file items_;
    CollectingLog log_;
};

TEST_F(PackageFilesTest, CatalogsAreWrittenPerLocale)
{
    // Five cases: two valid locales, an empty catalog, a locale that climbs out with "..", and one
    // with a slash inside.
    ASSERT_TRUE(Open({ItemNode::List(1061, {Catalog(0, "MO de", "de_DE"), Catalog(1, "", "fr"),
                                            Catalog(2, "MO evil", "../../evil"), Catalog(3, "MO x", "a/b"),
                                            Catalog(4, "MO pt", "pt_BR")})}));
    localised_files store(driver_ + "/", driver_ + "/", &log_);
    std::vector<wxString> locales;
    store.WriteCatalogs(items_, locales);

    // Only written locales are returned, in item order, so the empty fr catalog and the two
    // refused names are absent.
    EXPECT_EQ(locales, (std::vector<wxString>{"de_DE", "pt_BR"}));
    EXPECT_EQ(ReadFile(driver_ + "/locale/de_DE/LC_MESSAGES/driver.mo"), "MO de");
    EXPECT_EQ(ReadFile(driver_ + "/locale/pt_BR/LC_MESSAGES/driver.mo"), "MO pt");
    EXPECT_FALSE(wxDirExists(driver_ + "/locale/fr"));  // an empty catalog makes no folder
    EXPECT_FALSE(wxDirExists(InSandbox("evil")));
    EXPECT_FALSE(wxDirExists(driver_ + "/locale/a"));
    // One line for each refused locale; the empty catalog is skipped without logging.
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_NE(log_.lines[0].find("../../evil"), std::string::npos);
}

// Packages that share one driver folder each keep their catalogs in their own files folder, and
// writing a package's catalogs again leaves none of its earlier ones (a link there is removed,
// not followed).
TEST_F(PackageFilesTest, EachPackageHasItsOwnCatalogs)
{
    const wxString first = localised_files::PackageFilesFolder(driver_, "/media/first.run");
    // The trailing slash is left off one call and kept on the other; both results must fall under
    // the same package-files folder.
    const wxString second = localised_files::PackageFilesFolder(driver_ + "/", "/media/second.run");
    ASSERT_NE(first, second);
    EXPECT_TRUE(first.StartsWith(wxString(driver_) + "/package-files/"));
    const auto write = [&](const wxString& folder, const ItemNode& catalog) {
        ASSERT_TRUE(Open({ItemNode::List(1061, {catalog})}));
        // The driver folder and the package's own files folder are passed separately, and the
        // catalog lambda reads back from the second.
        localised_files store(driver_, folder, &log_);
        std::vector<wxString> locales;
        store.WriteCatalogs(items_, locales);
    };
    const auto catalog = [](const wxString& folder, const char* locale) {
        return ReadFile((folder + "/locale/" + locale + "/LC_MESSAGES/driver.mo").ToStdString());
    };

    write(first, Catalog(0, "MO first", "de_DE"));
    write(second, Catalog(0, "MO second", "pt_BR"));
    EXPECT_FALSE(wxDirExists(second + "/locale/de_DE"));
    EXPECT_EQ(catalog(first, "de_DE"), "MO first");
    EXPECT_EQ(catalog(second, "pt_BR"), "MO second");

    // A new version of the first package, without German, and a link left in its catalogs.
    wxFileName::Mkdir(InSandbox("outside"), 0755, wxPATH_MKDIR_FULL);
    testsupport::WriteFile(InSandbox("outside/keep.mo"), "keep");
    ASSERT_TRUE(wxFileName::Mkdir(first + "/locale/it", 0755, wxPATH_MKDIR_FULL));
    // LC_MESSAGES becomes a link into "outside", which holds keep.mo, so a delete that followed
    // the link would lose that file.
    std::filesystem::create_directory_symlink(InSandbox("outside"), (first + "/locale/it/LC_MESSAGES").ToStdString());
    // The rewrite carries only pt_BR, so both de_DE and the planted "it" folder must go.
    write(first, Catalog(0, "MO first 2", "pt_BR"));
    EXPECT_FALSE(wxDirExists(first + "/locale/de_DE"));
    EXPECT_FALSE(wxDirExists(first + "/locale/it"));
    EXPECT_EQ(catalog(first, "pt_BR"), "MO first 2");
    EXPECT_EQ(ReadFile(InSandbox("outside/keep.mo")), "keep");
}

TEST_F(PackageFilesTest, PluginsAreWrittenAndLibrariesLoaded)
{
    const std::string zlib = LoadedLibraryPath("libz.so");
    // The test cannot run unless zlib is mapped, because its bytes serve as a loadable library.
    ASSERT_FALSE(zlib.empty());
    const std::string library = ReadFile(zlib);
    // In "tools", the third file name climbs out and after.txt follows it. The second plug-in's
    // folder climbs out. In "native", a real library sits beside a .dll that holds text.
    ASSERT_TRUE(Open({ItemNode::List(
        1067, {Plugin(0, "tools", {PluginFile(0, "helper.DLL.bak", library), PluginFile(1, "readme.txt", "text"),
                                   PluginFile(2, "../../escape.txt", "x"), PluginFile(3, "after.txt", "y")}),
               Plugin(1, "../outside", {PluginFile(0, "a.txt", "z")}),
               Plugin(2, "native", {PluginFile(0, "plugin.so", library), PluginFile(1, "broken.dll", "not code")})})}));
    localised_files store(driver_, driver_, &log_);
    // Refusals and a failed load still count as success. Only the folder check at the start can
    // make this return false.
    ASSERT_TRUE(store.InstallPlugins(items_));

    const std::string tools = driver_ + "/Plugins/tools/";
    EXPECT_EQ(ReadFile(tools + "helper.DLL.bak"), library);
    EXPECT_TRUE(IsLoaded(tools + "helper.DLL.bak"));  // the lower-cased path contains ".dll"
    EXPECT_EQ(ReadFile(tools + "readme.txt"), "text");
    EXPECT_FALSE(IsLoaded(tools + "readme.txt"));
    EXPECT_FALSE(wxFileExists(InSandbox("app/escape.txt")));
    EXPECT_FALSE(wxFileExists(tools + "after.txt"));  // a refused file ends its plug-in
    EXPECT_FALSE(wxDirExists(InSandbox("app/outside")));
    EXPECT_TRUE(IsLoaded(driver_ + "/Plugins/native/plugin.so"));  // this platform's suffix
    EXPECT_EQ(ReadFile(driver_ + "/Plugins/native/broken.dll"), "not code");
    EXPECT_FALSE(IsLoaded(driver_ + "/Plugins/native/broken.dll"));
    // The two refusals are the escaping file name and the escaping folder; the third line is the
    // failed load of broken.dll.
    EXPECT_EQ(log_.lines.size(), 3u);  // two refusals and the failed load
}

TEST_F(PackageFilesTest, NoPluginFolderStopsTheLoad)
{
    // An empty item list, so no plug-in item exists.
    ASSERT_TRUE(Open({}));
    testsupport::WriteFile(InSandbox("not-a-folder"), "file");
    // A regular file stands where the driver folder should be, so no Plugins folder can be made
    // below it.
    localised_files blocked(InSandbox("not-a-folder"), InSandbox("not-a-folder"), &log_);
    EXPECT_FALSE(blocked.InstallPlugins(items_));
    localised_files store(driver_, driver_, &log_);
    EXPECT_TRUE(store.InstallPlugins(items_));  // no item 1067: nothing to do
    EXPECT_TRUE(store.InstallPlugins(items_));  // the folder exists already
}

}  // namespace
