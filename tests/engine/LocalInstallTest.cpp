// Local installation end to end at the engine level: unpack (tar and zip, with and without a
// package folder), resume after a cancel, the settings-changed and earlier-installation
// questions, removal, tidy, hostile archives and links planted in the target.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"

#include "engine/local/WorkFolderRecord.h"
#include "support/EngineTestAccess.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace enginetest;
using testsupport::ReadFile;
using testsupport::RandomBytes;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace {

PackageSpec SmallApp(bool zip, const std::string& folder)
{
    PackageSpec contents;
    contents.zip = zip;
    contents.package_folder = folder;
    contents.files = {
        {"app/index.php", "<?php echo 'hello';\n"},
        {"app/lib/a.php", "<?php // a\n"},
        {"app/lib/deep/data.bin", RandomBytes(50000, 1)},
        {"app/empty/", ""},
        {"app/config/settings.ini", "name = value\n"},
        {"app/zero.txt", ""},
    };
    return contents;
}

// What tar or unzip makes of the archive, with the top folder "app" removed.
std::map<std::string, std::string> Reference(const std::string& work, bool zip)
{
    const std::string out = work + "/reference";
    fs::create_directories(out);
    const std::string command = zip ? "unzip -q '" + work + "/archive.zip' -d '" + out + "'"
                                    : "tar xzf '" + work + "/archive.tgz' -C '" + out + "'";
    EXPECT_EQ(RunCommand(command), 0);
    return ReadTree(out + "/app");
}

// The tree below root without the engine's work folder.
std::map<std::string, std::string> Installed(const std::string& root)
{
    std::map<std::string, std::string> tree = ReadTree(root);
    for (auto it = tree.begin(); it != tree.end();) {
        it = it->first.rfind("krw-work-dir-", 0) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
}

}  // namespace

class LocalUnpackTest : public EngineTest, public ::testing::WithParamInterface<std::tuple<bool, std::string>> {};

TEST_P(LocalUnpackTest, FilesAreByteIdenticalToTheArchive)
{
    const auto& [zip, folder] = GetParam();
    Open(BuildPackage(InSandbox("pkg"), SmallApp(zip, folder)));
    ASSERT_TRUE(InstallLocal(InSandbox("target"))) << listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
    const std::string root = folder.empty() ? InSandbox("target") : InSandbox("target/" + folder);
    EXPECT_EQ(Installed(root), Reference(InSandbox("pkg"), zip));
    // Progress reached the archive's total.
    EXPECT_EQ(listener_.Reports().back().kind, ReportKind::Done);
    int64_t total = 0;
    for (const auto& [name, content] : SmallApp(zip, folder).files) total += static_cast<int64_t>(content.size());
    EXPECT_EQ(EngineTestAccess::ArchiveTotal(*installer_), total);
}

INSTANTIATE_TEST_SUITE_P(TarAndZip, LocalUnpackTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(std::string("my_app"), std::string())));

class LocalInstallTest : public EngineTest {
protected:
    void OpenNumbered(int count, size_t size)
    {
        PackageSpec contents;
        for (int i = 0; i < count; ++i) contents.files["app/f" + std::to_string(10 + i)] = RandomBytes(size, 100 + i);
        Open(BuildPackage(InSandbox("pkg"), contents));
    }
};

TEST_F(LocalInstallTest, ServerTestMakesFoldersAndScripts)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    UseLocalFolder(InSandbox("target"));
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&listener_); }));
    EXPECT_TRUE(listener_.Has(ReportKind::TestsPassed) && !listener_.Has(ReportKind::TestFailed));
    const wxString work = installer_->TakeSettings().work_dir;
    EXPECT_EQ(ReadFile(InSandbox("target/" + work.ToStdString() + "/ping.php")), "<?php echo 'pong';");
    EXPECT_TRUE(fs::exists(InSandbox("target/" + work.ToStdString() + "/untar.php")));
    EXPECT_TRUE(fs::is_directory(InSandbox("target/" + work.ToStdString() + "/tmp")));
    EXPECT_TRUE(EngineTestAccess::Progress(*installer_).work_folders_created);

    // A local folder that cannot hold the package folder: the failure text reaches the listener.
    listener_.Clear();
    WriteFile(InSandbox("blocked"), "a file, not a folder");
    EngineTestAccess::Settings(*installer_).local_dir = wxString::FromUTF8(InSandbox("blocked")) + "/";
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&listener_); }));
    EXPECT_TRUE(listener_.TextOf(ReportKind::TestFailed).StartsWith("The following error occurred while trying to create the package folder:\n"));
}

// Files up to 256 KiB are read whole and written on helper threads; larger ones are copied block
// by block. Either way a cancel leaves every file before the cancelled one complete, and a rerun
// writes only the cancelled file and the ones after it.
TEST_F(LocalInstallTest, CancelThenRerunRewritesOnlyTheUnfinishedFileAndLater)
{
    constexpr size_t kBlock = 64 * 1024;  // the local installation copies in blocks of this size
    struct Case {
        const char* name;
        size_t size;
        bool cancelled_file_exists;  // a copied file is cut after its second block
    };
    for (const Case& c : {Case{"copied", 5 * kBlock + 100, true}, Case{"handed over", 3 * kBlock + 100, false}}) {
        SCOPED_TRACE(c.name);
        const std::string target = InSandbox(std::string("target-") + (c.cancelled_file_exists ? "copied" : "handed"));
        fs::remove_all(InSandbox("pkg"));
        listener_.Clear();
        OpenNumbered(8, c.size);
        UseLocalFolder(target);
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&listener_); }));
        listener_.on_report = [this](const Report& report) {
            if (report.kind == ReportKind::Progress && report.index == 4) installer_->CancelCurrent(false);
        };
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
        EXPECT_FALSE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
        EXPECT_FALSE(listener_.Has(ReportKind::Error, ERROR_LOCAL_INSTALL));
        const std::string app = target + "/app/";
        for (int i = 10; i < 14; ++i) EXPECT_EQ(ReadFile(app + "f" + std::to_string(i)), RandomBytes(c.size, 100 + i - 10));
        // Cancelled during its first block's report: the check after the second block stops it.
        if (c.cancelled_file_exists) EXPECT_EQ(fs::file_size(app + "f14"), 2 * kBlock);
        else EXPECT_FALSE(fs::exists(app + "f14"));
        EXPECT_FALSE(fs::exists(app + "f15"));

        // Mark the completed files: a rerun must not write them again.
        for (int i = 10; i < 14; ++i) WriteFile(app + "f" + std::to_string(i), "kept");
        listener_.on_report = nullptr;
        listener_.Clear();
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
        ASSERT_TRUE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL)) << listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
        for (int i = 10; i < 14; ++i) EXPECT_EQ(ReadFile(app + "f" + std::to_string(i)), "kept");
        for (int i = 14; i < 18; ++i) EXPECT_EQ(ReadFile(app + "f" + std::to_string(i)), RandomBytes(c.size, 100 + i - 10));
    }
}

// A file that cannot be written (a folder of its name is in the way) stops the unpack with error 2
// naming the system's reason, whether it was handed to a writer thread or copied here.
TEST_F(LocalInstallTest, FileThatCannotBeWrittenReportsErrorTwoOnce)
{
    for (const size_t size : {size_t{1000}, size_t{300 * 1024}}) {
        SCOPED_TRACE(size);
        const std::string target = InSandbox("target-" + std::to_string(size));
        fs::remove_all(InSandbox("pkg"));
        listener_.Clear();
        OpenNumbered(3, size);
        UseLocalFolder(target);
        fs::create_directories(target + "/app/f11");
        EngineTestAccess::Progress(*installer_).clash_accepted =
            true;  // the folder in the way is not an earlier installation
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
        EXPECT_FALSE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
        EXPECT_EQ(listener_.Count(ReportKind::Error, ERROR_LOCAL_INSTALL), 1);
        const wxString text = listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
        EXPECT_TRUE(text.StartsWith("The following error occurred while trying to write a package file to disk:\n")) << text;
        EXPECT_TRUE(text.Contains("directory")) << text;
        EXPECT_EQ(ReadFile(target + "/app/f10"), RandomBytes(size, 100));
    }
}

TEST_F(LocalInstallTest, ChangedLocalFolderAsksAndDeletesOnlyOldItemsOnYes)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const std::string round = yes ? "yes/" : "no/";
        Open(BuildPackage(InSandbox(round + "pkg"), SmallApp(false, "app")));
        // A folder of the user's inside the old target, and one file of the user's in it.
        WriteFile((fs::create_directories(InSandbox(round + "old/app/lib")), InSandbox(round + "old/app/lib/mine.txt")), "mine");
        EngineTestAccess::Progress(*installer_).clash_accepted =
            true;  // installing next to the user's folder was agreed to
        ASSERT_TRUE(InstallLocal(InSandbox(round + "old")));
        EXPECT_FALSE(listener_.Has(ReportKind::Question, 0));
        listener_.Clear();
        listener_.answer_yes = yes;
        ASSERT_TRUE(InstallLocal(InSandbox(round + "new")));
        EXPECT_EQ(listener_.TextOf(ReportKind::Question, 0), "Settings changed.\nDelete installation files created with previous settings?");
        const auto old_tree = Installed(InSandbox(round + "old/app"));
        if (yes) {
            const std::map<std::string, std::string> left = {{"lib/", ""}, {"lib/mine.txt", "mine"}};
            EXPECT_EQ(old_tree, left);
        } else {
            EXPECT_EQ(old_tree.size(), 10u);
        }
        EXPECT_EQ(Installed(InSandbox(round + "new/app")).size(), 9u);
        // The old items are forgotten either way: no question the next time.
        listener_.Clear();
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
        EXPECT_FALSE(listener_.Has(ReportKind::Question, 0));
    }
}

TEST_F(LocalInstallTest, RemovalDeletesExactlyWhatWasCreated)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(true, "app")));
    // The package folder existed before, with a file of the user's.
    fs::create_directories(InSandbox("target/app"));
    WriteFile(InSandbox("target/app/user.txt"), "user");
    listener_.answer_yes = true;  // install next to it
    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    listener_.Clear();
    bool result = false;
    bool called = false;
    ASSERT_TRUE(RunTask([&] {
        return installer_->StartRemovePrevious(&listener_, [&](bool ok) { result = ok, called = true; });
    }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(result);
    EXPECT_TRUE(listener_.Has(ReportKind::Stage, STAGE_REMOVE_LOCAL));
    const std::map<std::string, std::string> left = {{"user.txt", "user"}};
    EXPECT_EQ(ReadTree(InSandbox("target/app")), left);

    // Nothing is remembered as done any more: installing again writes everything.
    listener_.Clear();
    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    EXPECT_EQ(Installed(InSandbox("target/app")).size(), 10u);
}

// Going back during the installation: only what the run made after its marks goes (the
// application's files, a Loader file it placed); the work folder and scripts of the install
// location check, made before, stay for the next run, and so does the user's file.
TEST_F(LocalInstallTest, RemovalOfARunKeepsWhatWasThereBeforeIt)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    UseLocalFolder(InSandbox("target"));
    fs::create_directories(InSandbox("target/app"));
    WriteFile(InSandbox("target/app/user.txt"), "user");
    listener_.answer_yes = true;  // install next to it
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&listener_); }));
    const std::map<std::string, std::string> before = ReadTree(InSandbox("target"));
    const created_marks marks = EngineTestAccess::CreatedMarks(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
    ASSERT_TRUE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
    WriteFile(InSandbox("target/app/quorvex/loader.so"), "loader");
    {
        // Recorded as the Loader check records them, through its task's context (never run here).
        CInstallerThread loader(EngineTestAccess::TaskOwner(*installer_), TASK_LOADER_CHECK, 0,
                                installer_->TakeSettings(), EngineTestAccess::Settings(*installer_).steps);
        loader.Context().CreatedFolders().Add(loader.Context().Settings(), "app/quorvex", false);
        loader.Context().CreatedFiles().Add(loader.Context().Settings(), "app/quorvex/loader.so", false);
    }
    listener_.Clear();
    bool result = false;
    ASSERT_TRUE(RunTask([&] {
        return EngineTestAccess::StartRemoveRun(*installer_, &listener_, marks,
                                                [&](bool complete) { result = complete; });
    }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(listener_.Has(ReportKind::Stage, STAGE_REMOVE_LOCAL));
    EXPECT_EQ(ReadTree(InSandbox("target")), before);
    EXPECT_EQ(EngineTestAccess::CreatedFiles(*installer_).EntriesSince(marks.files).size(), 0u);
}

TEST_F(LocalInstallTest, RemovalWithEmptyWorkFolderNameDoesNothing)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    EngineTestAccess::Settings(*installer_).work_dir_name.clear();
    bool result = false;
    ASSERT_TRUE(RunTask([&] { return installer_->StartRemovePrevious(&listener_, [&](bool ok) { result = ok; }); }));
    EXPECT_TRUE(result);
    EXPECT_EQ(Installed(InSandbox("target/app")).size(), 9u);
}

TEST_F(LocalInstallTest, TidyRemovesWorkFolderAndScriptsOnly)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    const std::string work = InSandbox("target/" + installer_->TakeSettings().work_dir.ToStdString());
    ASSERT_TRUE(fs::exists(work + "/tmp"));
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_TRUE(listener_.Has(ReportKind::Done, DONE_TIDY));
    EXPECT_FALSE(listener_.Has(ReportKind::Error, ERROR_TIDY));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(ReadTree(InSandbox("target/app")).size(), 9u);
    EXPECT_FALSE(EngineTestAccess::Progress(*installer_).work_folders_created);
}

// A run cut off before its tidy leaves its work folder; the record keeps it, and the next run of
// the same installation removes it before it makes its own, which its tidy then removes.
TEST_F(LocalInstallTest, WorkFolderOfAnUnfinishedRunGoesWithTheNextRun)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    UseLocalFolder(InSandbox("target"));
    const install_settings settings = installer_->TakeSettings();
    const wxString stale = settings.package_folder_name + "/krw-work-dir-1";
    WriteFile(InSandbox("target/" + stale.ToStdString() + "/tmp/left.txt"), "x");
    WriteFile(InSandbox("target/" + stale.ToStdString() + "/ping.php"), "<?php");
    CWorkFolderRecord(installer_->Description(), settings).Add(stale, true);

    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    EXPECT_FALSE(fs::exists(InSandbox("target/" + stale.ToStdString())));
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(InSandbox("target/app")).size(), 9u);
    EXPECT_EQ(ReadTree(InSandbox("target")).size(), 10u) << "a work folder is left";
    EXPECT_TRUE(CWorkFolderRecord(installer_->Description(), settings).Folders().empty());
}

TEST_F(LocalInstallTest, TidyThatCannotDeleteReportsErrorSixAndStillDone)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    ASSERT_TRUE(InstallLocal(InSandbox("target")));
    const wxString work_dir = installer_->TakeSettings().work_dir;
    const std::string work = InSandbox("target/" + work_dir.ToStdString());
    WriteFile(work + "/tmp/left-by-someone", "x");  // the tmp folder cannot go
    listener_.Clear();
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    const wxString message = listener_.TextOf(ReportKind::Error, ERROR_TIDY);
    EXPECT_TRUE(message.Contains("'" + work_dir + "'"));
    // It names what is left, and only that.
    EXPECT_TRUE(message.Contains("\n" + work_dir + "/tmp\n")) << message;
    EXPECT_FALSE(message.Contains("ping.php")) << message;
    EXPECT_TRUE(listener_.Has(ReportKind::Done, DONE_TIDY));
    EXPECT_FALSE(fs::exists(work + "/ping.php"));
    EXPECT_FALSE(fs::exists(work + "/untar.php"));
}

class HostileArchiveTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileArchiveTest, WritesNothingAndReportsErrorTwo)
{
    PackageSpec contents;
    contents.archive_bytes = HostileTar(InSandbox("build"), {"app/ok.txt", GetParam(), "app/later.txt"});
    Open(BuildPackage(InSandbox("pkg"), contents));
    fs::create_directories(InSandbox("jail/target"));
    ASSERT_FALSE(InstallLocal(InSandbox("jail/target")));
    EXPECT_TRUE(listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL).Contains("outside the installation folder")) << listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
    EXPECT_TRUE(Installed(InSandbox("jail/target/app")).empty());
    EXPECT_EQ(ReadTree(InSandbox("jail")).count("evil.txt"), 0u);
    EXPECT_FALSE(fs::exists("/tmp/evil-tarnwick.txt"));
}

INSTANTIATE_TEST_SUITE_P(Names, HostileArchiveTest,
                         ::testing::Values("app/../../evil.txt", "../evil.txt", "/tmp/evil-tarnwick.txt",
                                           "app/sub/../../../evil.txt", "C:/evil.txt", "app\\..\\..\\evil.txt"));

TEST_F(LocalInstallTest, PackageFolderNameThatClimbsOutIsRefused)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    fs::create_directories(InSandbox("jail/target"));
    UseLocalFolder(InSandbox("jail/target"));
    EngineTestAccess::Settings(*installer_).package_folder_name = "..";
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
    EXPECT_TRUE(listener_.Has(ReportKind::Error, ERROR_LOCAL_INSTALL));
    EXPECT_EQ(ReadTree(InSandbox("jail")).size(), 1u);  // target/ alone
}

TEST_F(LocalInstallTest, UnreadableArchiveReportsErrorTwo)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    EngineTestAccess::SetArchiveKind(*installer_, ArchiveUnknown);
    UseLocalFolder(InSandbox("target"));
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
    EXPECT_EQ(listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL), "Unable to read the package archive.");
}

// Links planted in the target by someone who may write there but not where they point. A link
// where the package puts a folder is refused, named; a link at a file's name is replaced by the
// new file (both for a file handed to the writer threads and one copied here). Either way
// nothing outside the target changes or appears.
TEST_F(LocalInstallTest, LinksInTheTargetAreNeverWrittenThrough)
{
    PackageSpec contents = SmallApp(false, "app");
    contents.files["app/big.bin"] = RandomBytes(300 * 1024, 7);
    const std::vector<std::string> files = {"index.php", "big.bin"};
    using Plant = std::function<void(const std::string& app, const std::string& outside)>;
    struct Case {
        const char* name;
        Plant plant;
        const char* refused_link;  // below the target; null: the files are replaced
    } cases[] = {
        {"folder link in the package folder",
         [](const std::string& app, const std::string& outside) { fs::create_directory_symlink(outside, app + "/lib"); },
         "app/lib"},
        {"the package folder is a link",
         [](const std::string& app, const std::string& outside) {
             fs::remove(app);
             fs::create_directory_symlink(outside, app);
         },
         "app"},
        {"symbolic links at file names",
         [&](const std::string& app, const std::string& outside) {
             for (const std::string& file : files) fs::create_symlink(outside + "/victim-" + file, app + "/" + file);
         },
         nullptr},
        {"dangling links at file names",
         [&](const std::string& app, const std::string& outside) {
             for (const std::string& file : files) fs::create_symlink(outside + "/new-" + file, app + "/" + file);
         },
         nullptr},
        {"hard links at file names",
         [&](const std::string& app, const std::string& outside) {
             for (const std::string& file : files) fs::create_hard_link(outside + "/victim-" + file, app + "/" + file);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string round = InSandbox(c.name);
        Open(BuildPackage(round + "/pkg", contents));
        listener_.Clear();
        listener_.answer_yes = true;  // to install over what stands there: the links are met anyway
        const std::string target = round + "/target", outside = round + "/outside";
        for (const std::string& file : files) WriteFile(outside + "/victim-" + file, "victim");
        fs::create_directories(target + "/app");
        c.plant(target + "/app", outside);
        const auto outside_before = ReadTree(outside);

        const bool installed = InstallLocal(target);
        EXPECT_EQ(ReadTree(outside), outside_before);
        if (c.refused_link != nullptr) {
            EXPECT_FALSE(installed);
            const wxString text = listener_.TextOf(ReportKind::TestFailed) + listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
            EXPECT_TRUE(text.Contains("symbolic link")) << text;
            EXPECT_TRUE(text.Contains(wxString::FromUTF8(target + "/" + c.refused_link + "\n")) ||
                        text.EndsWith(wxString::FromUTF8(target + "/" + c.refused_link)))
                << text;
            continue;
        }
        ASSERT_TRUE(installed) << listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
        for (const std::string& file : files) {
            const std::string path = target + "/app/" + file;
            EXPECT_FALSE(fs::is_symlink(path)) << file;
            EXPECT_EQ(fs::hard_link_count(path), 1u) << file;
            EXPECT_EQ(ReadFile(path), contents.files.at("app/" + file)) << file;
        }
    }
}

// The work folder an unfinished run left goes before the next run makes its own; reached through
// a link at the package folder it is someone else's folder outside the target: left alone.
TEST_F(LocalInstallTest, StaleWorkFolderBehindALinkIsLeftAlone)
{
    Open(BuildPackage(InSandbox("pkg"), SmallApp(false, "app")));
    UseLocalFolder(InSandbox("target"));
    const install_settings settings = installer_->TakeSettings();
    WriteFile(InSandbox("outside/krw-work-dir-1/data.txt"), "outside");
    fs::create_directory_symlink(InSandbox("outside"), InSandbox("target/app"));
    CWorkFolderRecord(installer_->Description(), settings).Add(settings.package_folder_name + "/krw-work-dir-1", true);
    const auto outside_before = ReadTree(InSandbox("outside"));
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&listener_); }));
    EXPECT_EQ(ReadTree(InSandbox("outside")), outside_before);
    EXPECT_TRUE(listener_.TextOf(ReportKind::TestFailed).Contains("symbolic link"));
}

// An archive may hold a name twice; the later entry is the one that stays. A large later entry
// is copied on the unpack's own thread while the earlier small one may still wait for a writer
// thread behind many others.
TEST_F(LocalInstallTest, LaterEntryOfTheSameNameWins)
{
    const std::string small = "small", large = RandomBytes(300 * 1024, 3);
    struct Case {
        const char* name;
        std::string first, later;
    } cases[] = {{"small then large", small, large}, {"large then small", large, small}, {"small then small", "one", "two"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string round = InSandbox(c.name);
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < 1500; ++i) entries.emplace_back("app/queue/f" + std::to_string(i), "x");
        entries.emplace_back("app/x.bin", c.first);
        entries.emplace_back("app/x.bin", c.later);
        PackageSpec contents;
        contents.archive_bytes = TarOf(round + "/build", entries);
        Open(BuildPackage(round + "/pkg", contents));
        listener_.Clear();
        ASSERT_TRUE(InstallLocal(round + "/target")) << listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL);
        EXPECT_TRUE(ReadFile(round + "/target/app/x.bin") == c.later) << "the earlier entry won";
    }
}

// A package folder that holds files nobody recorded is an earlier installation: asked about
// before anything is written; No stops with error 2, Yes installs, and a rerun asks no more.
TEST_F(LocalInstallTest, EarlierInstallationInThePackageFolderIsAskedAbout)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const std::string round = InSandbox(yes ? "yes" : "no");
        Open(BuildPackage(round + "/pkg", SmallApp(false, "app")));
        WriteFile(round + "/target/app/index.php", "earlier");
        listener_.Clear();
        listener_.answer_yes = yes;
        EXPECT_EQ(InstallLocal(round + "/target"), yes);
        EXPECT_EQ(listener_.TextOf(ReportKind::Question, 0),
                  "The folder '" + wxString::FromUTF8(round) + "/target/app' already exists.\nOverwrite the previous installation?");
        EXPECT_EQ(ReadFile(round + "/target/app/index.php"), yes ? "<?php echo 'hello';\n" : "earlier");
        if (!yes) {
            EXPECT_TRUE(listener_.TextOf(ReportKind::Error, ERROR_LOCAL_INSTALL).Contains("earlier installation"));
            continue;
        }
        listener_.Clear();
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
        EXPECT_FALSE(listener_.Has(ReportKind::Question, 0));
    }
}
