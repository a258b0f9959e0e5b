/*
 * Checks the install log: stamped writes flushed to its file, whole lines under concurrent
 * writers, the header block, recorded items logged with escaped names, failure when opening,
 * viewing through a temporary copy, and the naming and clean-up of old log files. Most tests open
 * a log in a sandbox folder in SetUp and then compare the file's bytes, removing the stamp by its
 * fixed length.
 */
#include "log/install_log.h"

#include "package/package_description.h"
#include "support/RecordingOpener.h"
#include "support/support.h"

#include <wx/filefn.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A stamp is 22 characters: a bracket, a 10-character date, a space, an 8-character time, a
// bracket and a space; the tests strip it with substr(22).
const std::regex kStamped(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] )");

// A trailing newline adds no empty element, but each extra newline after it adds one empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class InstallLogTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        // The sandbox must exist before the log is opened inside it, and a failed open aborts the
        // test.
        SandboxedTest::SetUp();
        path_ = InSandbox("QuorvexInstallerLog_1.txt");
        ASSERT_TRUE(log_.OpenLog(path_));
    }
    std::string path_;
    install_log log_;
};

TEST_F(InstallLogTest, StampsEveryMessageButBlankOnes)
{
    struct Case {
        const char* message;
        bool stamped;
    };
    const Case cases[] = {
        {"Started.\n", true},
        {"\n\n", false},
        {" \t\n", false},
        {" leading blank kept\n", true},
        {"first line\nsecond line\n", true},  // only the first line carries the stamp
    };
    std::string expected_tail;
    for (const Case& c : cases) {
        // Measuring the size first isolates the bytes that this one Write appended.
        const size_t before = ReadFile(path_).size();
        log_.Write(c.message);
        const std::string written = ReadFile(path_).substr(before);  // flushed at once
        EXPECT_EQ(std::regex_search(written, kStamped), c.stamped) << c.message;
        // For "Started.\n" the 22-character stamp comes first, and what follows it must equal the
        // message exactly.
        const size_t stamp = c.stamped ? 22 : 0;
        EXPECT_EQ(written.substr(stamp), c.message);
    }
    EXPECT_EQ(log_.LogPath(), path_);
    EXPECT_EQ(LogStamp(0).length(), 22u);
}

TEST_F(InstallLogTest, LinesOfManyThreadsStayWhole)
{
    // 8 threads of 400 lines each give 3200 lines of over 300 characters each, long enough that
    // interleaved writes would break lines apart.
    const int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                log_.Write(wxString::Format("thread %d line %d %s end\n", t, i, std::string(300, 'a' + t)));
        });
    for (auto& thread : threads) thread.join();

    // Thread t fills its line with the letter 'a'+t, so threads 0 to 7 use a to h.
    const std::regex whole(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] thread (\d) line (\d+) ([a-h]{300}) end$)");
    std::vector<int> next(kThreads, 0);
    const std::vector<std::string> lines = Lines(ReadFile(path_));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        const int t = std::stoi(m[1]);
        EXPECT_EQ(m[3], std::string(300, 'a' + t));
        EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines in its own order
    }
}

TEST_F(InstallLogTest, HeaderBlock)
{
    package_description empty;
    // Stub version "1" and "23" show up as "1.23" in the header.
    log_.WriteHeader(empty, "1", "23");
    const std::string text = ReadFile(path_);
    const std::vector<std::string> lines = Lines(text);
    const char* const rows[] = {"Package name:\t\t", "Tarnwick version:\t", "Driver version:\t\t3.0.6 (SSL support enabled)",
                                "Stub version:\t\t1.23", "Product version:\t", "Arch pack folder name:\t",
                                "Package info:\t\t0 items, 0 bytes", "Encoded files:\t\tno", "All binary:\t\tno",
                                "Upload as archive:\tno", "Enable perms warning:\tno", "Use server perms:\tno",
                                "ID:\t\t\t0"};
    // The 13 stamped rows are followed by two empty lines from the closing "\n\n".
    ASSERT_EQ(lines.size(), std::size(rows) + 2);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], kStamped)) << i;
        EXPECT_EQ(lines[i].substr(22), rows[i]);
    }
    EXPECT_EQ(text.substr(text.size() - 4), "0\n\n\n");  // ends with the unstamped "\n\n"
}

TEST_F(InstallLogTest, RecordItemLogsThePathAndReadLogReturnsAll)
{
    install_settings settings;
    // RecordItem returns the item's index in the list, 0 and then 1.
    EXPECT_EQ(log_.RecordItem(kLocalItem, true, "/srv/www/shop/index.php", settings, 120), 0u);
    EXPECT_EQ(log_.RecordItem(kLocalItem, false, "/srv/www/shop", settings, 0), 1u);
    std::string text;
    // The preset text shows that ReadLog replaces the string instead of appending to it.
    text = "stale";
    ASSERT_TRUE(log_.ReadLog(text));
    EXPECT_EQ(text, ReadFile(path_));
    EXPECT_NE(text.find("] /srv/www/shop/index.php\n"), std::string::npos);
    EXPECT_EQ(log_.ItemsOf(kLocalItem).size(), 2u);
}

// A name from the package's archive cannot forge a line of the log: it is logged escaped, and the
// list keeps it as it is.
TEST_F(InstallLogTest, RecordItemKeepsAHostileNameOnOneLine)
{
    install_settings settings;
    // The name carries a newline, a forged stamp, a carriage return and an escape sequence.
    const wxString name = "pkg/a\n[2026/01/01 00:00:00] Installed\r\x1b[2J.php";
    log_.RecordItem(kRemoteItem, true, name, settings, 1);
    const std::vector<std::string> lines = Lines(ReadFile(path_));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_search(lines[0], kStamped));
    // The control characters appear as backslash escapes, so the file keeps a single line.
    EXPECT_NE(lines[0].find("pkg/a\\n[2026/01/01 00:00:00] Installed\\r\\x1b[2J.php"), std::string::npos) << lines[0];
    EXPECT_EQ(log_.ItemsOf(kRemoteItem).at(0).path, name);
}

TEST_F(InstallLogTest, AFileThatCannotBeCreatedDropsWrites)
{
    install_log log;
    // With the folder missing, opening fails; afterwards writes are dropped and ReadLog fails with
    // the text cleared.
    EXPECT_FALSE(log.OpenLog(InSandbox("missing/folder/log.txt")));
    log.Write("dropped\n");
    std::string text = "x";
    EXPECT_FALSE(log.ReadLog(text));
    EXPECT_TRUE(text.empty());

    // A link planted at the log's name is not followed.
    WriteFile(InSandbox("target.txt"), "precious");
    ASSERT_EQ(symlink(InSandbox("target.txt").c_str(), InSandbox("link.txt").c_str()), 0);
    EXPECT_FALSE(log.OpenLog(InSandbox("link.txt")));
    EXPECT_EQ(ReadFile(InSandbox("target.txt")), "precious");

    // Reopening replaces an earlier file of the same name.
    log_.Write("old run\n");
    // log_ already has this file open with "old run" in it, and a second log opening the same name
    // truncates it.
    ASSERT_TRUE(log.OpenLog(path_));
    EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(InstallLogTest, ViewLogOpensAnExclusiveCopy)
{
    const std::string tmp = InSandbox("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    // TMPDIR points the copy into the sandbox; it is unset at the end so later tests use the
    // default.
    setenv("TMPDIR", tmp.c_str(), 1);
    testsupport::RecordingOpener opener(Sandbox());

    log_.Write("something to read\n");
    const std::string before = ReadFile(path_);
    ASSERT_TRUE(log_.ViewLog());
    const std::vector<std::string> opened = opener.Opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& copy = opened[0];
    // rfind with position 0 tests that the copy's path starts with the temporary folder.
    EXPECT_EQ(copy.rfind(tmp + "/", 0), 0u) << copy;
    EXPECT_EQ(copy.substr(copy.size() - 4), ".txt");
    EXPECT_EQ(ReadFile(copy), before);
    EXPECT_EQ(ReadFile(path_), before);

    install_log unopened;
    // A log that was never opened has no file to copy, so ViewLog fails.
    EXPECT_FALSE(unopened.ViewLog());
    unsetenv("TMPDIR");
}

class RemoveOldLogsTest : public testsupport::SandboxedTest {};

TEST_F(RemoveOldLogsTest, DeletesOldAndUnnumberedLogsOnly)
{
    // A fixed time makes each file's age exact.
    const std::time_t now = 1700000000;
    struct Case {
        std::string name;
        bool kept;
    };
    const Case cases[] = {
        {"QuorvexInstallerLog_" + std::to_string(now - 2 * 86400) + ".txt", false},  // two days old
        {"QuorvexInstallerLog_" + std::to_string(now - 60) + ".txt", true},          // another run, a minute ago
        {"QuorvexInstallerLog_.txt", false},                                         // no number
        {"QuorvexInstallerLog_abc.txt", false},
        {"QuorvexInstallerOther.txt", false},
        {"QuorvexInstallerLog_" + std::to_string(now - 86400) + ".txt", true},  // exactly one day: kept
        {"SomethingElse.txt", true},
        {"QuorvexInstallerLog_1.log", true},
    };
    for (const Case& c : cases) WriteFile(InSandbox(c.name), "x");
    // Four files go: the two-day-old one, the one with no number, the non-numeric one and the
    // other name; the one exactly a day old stays, so only files older than a day are removed.
    EXPECT_EQ(RemoveOldLogs(Sandbox(), now), 4);
    for (const Case& c : cases) EXPECT_EQ(wxFileExists(InSandbox(c.name)), c.kept) << c.name;
    // A missing folder counts as nothing removed.
    EXPECT_EQ(RemoveOldLogs(InSandbox("absent"), now), 0);
}

TEST(LogNames, FolderAndFileName)
{
    EXPECT_EQ(LogFileName(1700000000), "QuorvexInstallerLog_1700000000.txt");
    // LogFolderOf appends "../", first adding a slash when the folder lacks one, as "." becoming
    // "./../" shows.
    EXPECT_EQ(LogFolderOf("/opt/app/driver/"), "/opt/app/driver/../");
    EXPECT_EQ(LogFolderOf("./"), "./../");
    EXPECT_EQ(LogFolderOf("."), "./../");
}

}  // namespace
