// Archive mode against real servers: vsftpd on loopback whose account folder `php -S` serves, as
// on a hosting account. PHP runs as the FTP account's own user (what makes archive mode safe) or
// as another one (what must make the driver fall back to files mode). The unpack helper is also
// driven directly with archives made here, hostile entries included.
#include "HelperClient.h"
#include "TarBytes.h"
#include "RemoteFixture.h"

#include "engine/remote/ArchiveUpload.h"
#include "engine/run/CBatchSequence.h"
#include "engine/base/EngineCodes.h"
#include "engine/remote/HelperEntryList.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPSettings.h"
#include "package/tar_archive.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/EngineTestAccess.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace remotetest;
namespace fs = std::filesystem;
using testsupport::FtpDaemon;
using testsupport::PhpServer;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::map<std::string, std::string> Application()
{
    std::map<std::string, std::string> files = {
        {"index.php", "<?php echo 'hello';"},
        {"empty.txt", ""},
        {"a name with blanks.txt", "blanks"},
        {"lib/.htaccess", "Require all denied"},  // a plain LIST leaves it out
        {"data/", ""},
        {"lib/big.bin", std::string(200000, 'b')},
    };
    for (int i = 0; i < 60; ++i)
        files["lib/m" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".php"] = std::string(300 + 41 * i, 'a' + i % 26);
    return files;
}

std::string HmacSha256Hex(const std::string& key, const std::string& data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &length);
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        char digits[3];
        snprintf(digits, sizeof digits, "%02x", mac[i]);
        text += digits;
    }
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What archive mode places on the server (helper, archive, its side files, the probe), anywhere
// below root.
std::vector<std::string> DriverFilesLeft(const std::string& root)
{
    std::vector<std::string> left;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tw-unpack-", 0) == 0 || name.rfind("tw-probe-", 0) == 0) left.push_back(it->path().string());
    }
    return left;
}

// The helper's list for files (name -> content) as the real helper would give it, folders
// included: what a web server that read the public package can forge.
std::string ListOf(const std::map<std::string, std::string>& files)
{
    std::set<std::string> folders;
    std::string text;
    for (const auto& [name, content] : files) {
        for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1))
            folders.insert(name.substr(0, at + 1));
        if (name.back() == '/') continue;
        char line[32];
        snprintf(line, sizeof line, "%zu %08lx ", content.size(),
                 crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        text += line + name + "\n";
    }
    for (const std::string& folder : folders) text += "0 00000000 " + folder + "\n";
    return text;
}

class ArchiveUploadTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // PHP may run as another user than the test: it must reach the account folder.
        fs::permissions(InSandbox(""), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        SetActiveMode(false);
    }
    // PHP as the FTP account's user unless php_user is empty (then as the test's, root).
    void StartWeb(const std::string& php_user = "ftp", const std::vector<std::string>& php_settings = {})
    {
        if (!php_user.empty()) web_.RunAs(php_user);
        for (const std::string& setting : php_settings) web_.AddSetting(setting);
        ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("php.log"))) << web_.Error();
    }
    // Server test, then archive mode (unless told otherwise) with the web address of php -S.
    void Prepare(const std::map<std::string, std::string>& files, UploadMode mode = UploadMode::Archive)
    {
        BuildAndOpen(files);
        UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
        EngineTestAccess::Settings(*installer_).http_url = web_.Url();
        EngineTestAccess::Settings(*installer_).upload_mode = mode;
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
        ftp_.MarkLog();
    }
    std::string Package() const { return ftp_.AccountFolder() + "/pkg"; }
    // Files stored since the server test, besides the helper, the archive and the probe.
    size_t AppFilesStored() const
    {
        size_t count = 0;
        for (const std::string& line : ftp_.Commands())
            if (line.rfind("STOR ", 0) == 0 && line.rfind("STOR tw-unpack-", 0) != 0 && line != "STOR probe.txt")
                ++count;
        return count;
    }

    FtpDaemon ftp_;
    PhpServer web_;
};

TEST_F(ArchiveUploadTest, UnpacksOnTheServerChecksEveryFileAndTidiesToExactlyTheApplication)
{
    // Sees every token the helper is sent, as the web server does.
    fs::create_directories(InSandbox("spy"));
    fs::permissions(InSandbox("spy"), fs::perms::all);
    WriteFile(InSandbox("spy.php"), "<?php if (isset($_POST['t'])) file_put_contents('" + InSandbox("spy/tokens") +
                                        "', $_POST['t'] . \"\\n\", FILE_APPEND);\n");
    StartWeb("ftp", {"auto_prepend_file=" + InSandbox("spy.php")});
    for (const char* format : {"tar", "zip"}) {
        SCOPED_TRACE(format);
        archive_format_ = format;
        upload_as_archive_ = true;
        fs::remove_all(Package());
        Prepare(Application(), UploadMode::Auto);
        ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
        // Gone as soon as the unpack ended, before the tidy.
        EXPECT_EQ(DriverFilesLeft(ftp_.AccountFolder()), std::vector<std::string>());
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
        EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TIDY)) << recorder_.TextOf(ReportKind::Error, ERROR_TIDY);

        EXPECT_EQ(ReadTree(Package()), ExpectedTree());
        EXPECT_EQ(std::distance(fs::directory_iterator(ftp_.AccountFolder()), {}), 1) << "more than the package is left";
        const std::string log = Log(*installer_);
        EXPECT_NE(log.find("Upload mode: archive (the package allows it; "), std::string::npos) << log;
        EXPECT_NE(log.find("files checked by size and CRC-32 against the archive, 0 to upload again"), std::string::npos)
            << log;
        EXPECT_EQ(AppFilesStored(), 0u) << "files went over FTP one by one";
        // Removal knows every unpacked file.
        bool removed = false;
        ASSERT_TRUE(RunTask([&] { return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { removed = ok; }); }));
        EXPECT_TRUE(removed);
        EXPECT_FALSE(fs::exists(Package())) << "left: " << ReadTree(Package()).size();
        installer_.reset();
    }
    // The token went in request bodies only: the web server's log never shows it.
    const std::string tokens = ReadFile(InSandbox("spy/tokens"));
    const std::string access = ReadFile(InSandbox("php.log"));
    ASSERT_GE(Count(tokens, "\n"), 4u) << "the spy saw no requests";
    for (size_t at = 0, end; (end = tokens.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_EQ(access.find(tokens.substr(at, end - at)), std::string::npos) << "token in the access log";
    EXPECT_EQ(access.find(".php?"), std::string::npos) << access;
}

TEST_F(ArchiveUploadTest, FallsBackToFilesWhenTheAccountCannotManageWhatPhpMakes)
{
    StartWeb("");  // PHP runs as root: the anonymous FTP account cannot overwrite its files
    Prepare(Application());
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Upload mode: files (over FTP the account cannot overwrite a file made by PHP"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Upload mode: archive"), std::string::npos);
    EXPECT_GT(AppFilesStored(), 60u);
    EXPECT_EQ(std::distance(fs::directory_iterator(ftp_.AccountFolder()), {}), 1) << "the test left something behind";
}

TEST_F(ArchiveUploadTest, FilesModeAndMissingWebAddressUploadFileByFile)
{
    StartWeb();
    struct Case {
        UploadMode mode;
        bool web_address;
        const char* reason;
    };
    for (const Case& c : {Case{UploadMode::Files, true, "files mode chosen in the settings"},
                          Case{UploadMode::Auto, true, "the package does not ask to be uploaded as an archive"},
                          Case{UploadMode::Archive, false, "no web address is known for the install folder"}}) {
        SCOPED_TRACE(c.reason);
        fs::remove_all(Package());
        Prepare({{"index.php", "x"}, {"lib/a.php", "a"}}, c.mode);
        if (!c.web_address) EngineTestAccess::Settings(*installer_).http_url = "http://";
        ASSERT_TRUE(UploadLikeTheProgressPage());
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
        EXPECT_NE(Log(*installer_).find(std::string("Upload mode: files (") + c.reason + ")\n"), std::string::npos);
        EXPECT_EQ(ReadTree(Package()), ExpectedTree());
        installer_.reset();
    }
}

TEST_F(ArchiveUploadTest, SurvivesAShortPhpTimeLimitByUnpackingInSteps)
{
    StartWeb("ftp", {"max_execution_time=1"});
    // With one second allowed a step may take 0.3 s: twelve thousand small files take PHP several
    // times that on any disk (three thousand once fitted into one step on an idle machine).
    auto files = Application();
    for (int i = 0; i < 12000; ++i) files["many/d" + std::to_string(i % 120) + "/f" + std::to_string(i) + ".php"] = "<?php // " + std::to_string(i);
    Prepare(files);
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find(", 0 to upload again"), std::string::npos) << log;
    // The probe, two unpack steps at least and the list.
    EXPECT_GE(Count(ReadFile(InSandbox("php.log")), ": POST /"), 4u) << "not unpacked in steps";
}

TEST_F(ArchiveUploadTest, AFileDamagedAfterUnpackingIsFoundAndUploadedAgain)
{
    // Stands in for whatever spoils a file on the server between the unpack and the check.
    WriteFile(InSandbox("damage.php"),
              "<?php if (($_POST['cmd'] ?? '') === 'list' && ($_POST['from'] ?? '') === '0') {\n"
              "  $f = '" + Package() + "/lib/big.bin'; $d = file_get_contents($f); $d[1000] = 'X';\n"
              "  file_put_contents($f, $d); @unlink('" + Package() + "/index.php'); }\n");
    StartWeb("ftp", {"auto_prepend_file=" + InSandbox("damage.php")});
    Prepare(Application());
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Not as in the archive, to upload again: pkg/lib/big.bin\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Not as in the archive, to upload again: pkg/index.php\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", 2 to upload again over FTP"), std::string::npos) << log;
    EXPECT_EQ(AppFilesStored(), 2u);
}

TEST_F(ArchiveUploadTest, CancelDuringTheUnpackRollsBackEverythingTheRunMade)
{
    WriteFile(InSandbox("slow.php"), "<?php if (($_POST['cmd'] ?? '') === 'unpack') usleep(300000);\n");
    StartWeb("ftp", {"max_execution_time=1", "auto_prepend_file=" + InSandbox("slow.php")});
    // As in the time-limit test: more files than one 0.3 s step can hold on a fast idle machine,
    // so the cancel lands between steps.
    auto files = Application();
    for (int i = 0; i < 12000; ++i) files["many/d" + std::to_string(i % 120) + "/f" + std::to_string(i) + ".php"] = "<?php // " + std::to_string(i);
    files["noise/n.bin"] = RandomBytes(4 << 20, 1);
    Prepare(files);
    ASSERT_TRUE(EngineTestAccess::StartUpload(*installer_));
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(Package() + "/many"); }, std::chrono::seconds(60)))
        << Log(*installer_);
    installer_->CancelCurrent();
    ASSERT_TRUE(installer_->WaitUntilIdle(30000));
    EXPECT_FALSE(recorder_.Has(ReportKind::Done, DONE_UPLOAD));
    EXPECT_EQ(Log(*installer_).find("Archive unpacked on the server"), std::string::npos) << "not cancelled mid-unpack";
    EXPECT_EQ(DriverFilesLeft(ftp_.AccountFolder()), std::vector<std::string>()) << "left live after the cancel";
    bool removed = false;
    ASSERT_TRUE(RunTask([&] { return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { removed = ok; }); }));
    EXPECT_TRUE(removed);
    EXPECT_EQ(std::distance(fs::directory_iterator(ftp_.AccountFolder()), {}), 0)
        << "left: " << ReadTree(ftp_.AccountFolder()).size() << " files";
}

// A web server between the driver and its helper that forges, replays or alters the helper's
// answers (the PHP below runs before every request; the helper's requests are the POSTs to
// tw-unpack-*.php): the driver must see through each, and the application must still end up on
// the server exactly, by FTP, with nothing of archive mode left there.
TEST_F(ArchiveUploadTest, ForgedReplayedOrAlteredAnswersLeaveTheFilesToFtp)
{
    const auto files = Application();
    WriteFile(InSandbox("forged-list"), ListOf(files));
    fs::permissions(InSandbox(""), fs::perms::all, fs::perm_options::add);  // the router keeps notes here
    const std::string zeros = "mac " + std::string(64, '0');
    struct Case {
        const char* name;
        std::string router;  // PHP, with $cmd and $notes set
        const char* logged;
        bool all_by_ftp;     // nothing the helper said may count
    };
    const Case cases[] = {
        {"forged done and list with the right sizes and CRCs, no mac",
         "if ($cmd === 'unpack') { echo \"done 65\\n\"; exit; }\n"
         "if ($cmd === 'list') { echo \"end\\n\" . file_get_contents('" + InSandbox("forged-list") + "'); exit; }\n",
         "Archive unpack failed: the answer does not come from the unpack helper", true},
        {"forged done and list with a made-up mac",
         "if ($cmd === 'unpack') { echo \"done 65\\n" + zeros + "\\n\"; exit; }\n"
         "if ($cmd === 'list') { echo \"end\\n\" . file_get_contents('" + InSandbox("forged-list") + "') . \"" + zeros + "\\n\"; exit; }\n",
         "Archive unpack failed: the answer does not come from the unpack helper", true},
        {"the first real answer replayed for every later request",
         "if (file_exists($notes)) { echo file_get_contents($notes); exit; }\n"
         "if ($cmd === 'unpack') ob_start(function ($out) use ($notes) { file_put_contents($notes, $out); return $out; });\n",
         "the answer does not come from the unpack helper (no valid mac for this request)", true},
        {"the real unpack answer with its text altered",
         "if ($cmd === 'unpack') ob_start(function ($out) { return preg_replace('/^done \\d+/', 'done 999', $out); });\n",
         "Archive unpack failed: the answer does not come from the unpack helper", true},
        {"a file changed on the server after the helper listed it",
         "if ($cmd === 'list') ob_start(function ($out) { file_put_contents('" + Package() + "/lib/big.bin', 'short'); return $out; });\n",
         "Not confirmed by the FTP listing, to upload again: pkg/lib/big.bin\n", false},
    };
    WriteFile(InSandbox("router.php"), "<?php\n");
    StartWeb("ftp", {"auto_prepend_file=" + InSandbox("router.php")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Package());
        fs::remove(InSandbox("notes"));
        WriteFile(InSandbox("router.php"),
                  "<?php if (preg_match('/tw-unpack-[0-9a-f]+\\.php$/', $_SERVER['SCRIPT_NAME'])) {\n"
                  "$cmd = $_POST['cmd'] ?? ''; $notes = '" + InSandbox("notes") + "';\n" + c.router + "}\n");
        Prepare(files);
        ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
        EXPECT_EQ(DriverFilesLeft(ftp_.AccountFolder()), std::vector<std::string>());
        const std::string log = Log(*installer_);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (c.all_by_ftp) EXPECT_EQ(AppFilesStored(), files.size() - 1) << "taken on the web server's word";
        else EXPECT_EQ(AppFilesStored(), 1u);
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
        EXPECT_EQ(ReadTree(Package()), ExpectedTree());
        EXPECT_EQ(std::distance(fs::directory_iterator(ftp_.AccountFolder()), {}), 1) << "more than the package is left";
        installer_.reset();
    }
}

// The upload fails for good (a folder of the package that neither PHP nor FTP may write, so a
// 553): archive mode is tried once, its helper goes as soon as the unpack ends, the retries after
// the halving of the connections go file by file without placing another helper, and the failed
// installation ends with the tidy: nothing of the driver is left on the server.
TEST_F(ArchiveUploadTest, AFailedUploadTriesArchiveModeOnceAndLeavesNothingOfIt)
{
    StartWeb();
    Prepare(Application());
    fs::create_directories(Package() + "/lib/m0");
    fs::permissions(Package() + "/lib/m0", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    CBatchSequence run(*installer_);  // the whole installation: Retry? gets No
    run.on_report = [this](const CEngineEvent& event) { recorder_.Record(event); };
    EXPECT_EQ(run.Run(SequenceOptions()), OUTCOME_FAILED);
    EXPECT_TRUE(recorder_.Has(ReportKind::Error, ERROR_TOO_MANY_CONNECTIONS)) << Log(*installer_);
    EXPECT_EQ(DriverFilesLeft(ftp_.AccountFolder()), std::vector<std::string>());
    for (const auto& entry : fs::directory_iterator(Package()))
        EXPECT_EQ(entry.path().filename().string().rfind("krw-work-dir-", 0), std::string::npos) << "no tidy";
    const std::string log = Log(*installer_);
    EXPECT_EQ(Count(log, "Upload mode: archive ("), 1u) << log;
    EXPECT_GE(Count(log, "Upload mode: files (archive mode was tried once in this installation already)"), 1u) << log;
    size_t helpers = 0;
    for (const std::string& line : ftp_.Commands()) helpers += line.rfind("STOR tw-unpack-", 0) == 0 && line.find(".php") != std::string::npos;
    EXPECT_EQ(helpers, 1u);
    fs::remove_all(Package() + "/lib/m0");
}

// A small quota (the scripted server's: the account's files may hold so many bytes): the
// application fits with room to spare, but not the archive beside the unpack helper. Auto mode
// must end file by file with the archive gone, not fail on a full account.
TEST_F(ArchiveUploadTest, ASmallQuotaEndsFileByFileWithTheArchiveRemoved)
{
    const std::map<std::string, std::string> files = {{"index.php", "<?php echo 1;"}, {"data/n.bin", RandomBytes(400000, 7)}};
    const size_t helper = UnpackHelperScript(std::string(64, 't'), std::string(64, 'k'), "a", "s", "l", "tgz", "").size();
    ASSERT_GT(helper, 16000u) << "the margin below assumes a helper of some size";
    const size_t quota = 400000 + 13 + 8000;  // the files, the work folder's two scripts, less than half a helper
    upload_as_archive_ = true;
    BuildAndOpen(files);
    testsupport::ScriptedFtpServer ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("quota-ftp"), {"quota=" + std::to_string(quota)})) << ftp.Error();
    // PHP as root, like the scripted server: FTP manages what PHP makes.
    ASSERT_TRUE(web_.Start(ftp.RootFolder(), InSandbox("php.log"))) << web_.Error();
    UseAccount(ftp.User(), ftp.Password(), ftp.Port(), "");
    EngineTestAccess::Settings(*installer_).http_url = web_.Url();
    EngineTestAccess::Settings(*installer_).upload_mode = UploadMode::Auto;
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);

    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    EXPECT_EQ(DriverFilesLeft(ftp.RootFolder()), std::vector<std::string>());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Archive upload failed: "), std::string::npos) << log;
    EXPECT_NE(log.find("Archive mode ended: the unpack helper, the archive and the helper's files are removed"),
              std::string::npos) << log;
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(ftp.RootFolder() + "/pkg"), ExpectedTree());
}

// ---- the helper on its own ----

struct TarEntry {
    std::string name;
    char type = '0';
    std::string content;
    std::string link;
};

std::string TarGz(const std::vector<TarEntry>& entries, const std::string& path)
{
    std::vector<remotetest::TarHeader> headers;
    for (const TarEntry& entry : entries) {
        remotetest::TarHeader header{entry.name, entry.type, entry.content};
        header.link = entry.link;
        headers.push_back(header);
    }
    remotetest::WriteTgz(path, headers);
    return path;
}


TEST(HelperAnswer, OnlyTheMacOfThisNonceOverThisTextPasses)
{
    const wxString key(64, 'k');
    const std::string body = "done 3\nrefused outside a/../b\n";
    // What the helper's answer() computes: hash_hmac('sha256', NONCE . "\n" . BODY, KEY).
    const std::string mac = "mac " + HmacSha256Hex(key.ToStdString(), "n1\n" + body) + "\n";
    struct Case {
        const char* name;
        std::string answer;
        const char* nonce;
        bool authentic;
    };
    const Case cases[] = {
        {"as sent", body + mac, "n1", true},
        {"replayed for another request", body + mac, "n2", false},
        {"text changed", "done 4\nrefused outside a/../b\n" + mac, "n1", false},
        {"no mac line", body, "n1", false},
        {"mac line not last", body + mac + "x\n", "n1", false},
        {"mac of zeros", body + "mac " + std::string(64, '0') + "\n", "n1", false},
        {"mac cut short", body + mac.substr(0, 40) + "\n", "n1", false},
        {"empty", "", "n1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "unchanged";
        EXPECT_EQ(HelperAnswerAuthentic(c.answer, c.nonce, key, &text), c.authentic);
        EXPECT_EQ(text, c.authentic ? body : "unchanged");
    }
}

TEST_F(ArchiveUploadTest, HelperWritesNothingOutsideThePackageFolderAndAnswersOnlyItsToken)
{
    StartWeb("");
    const std::string work = ftp_.AccountFolder() + "/site/pkg/helper";
    fs::create_directories(work);
    const std::string token(40, 'k');
    const std::string key(64, 'e');
    TarGz({{"app/", '5', "", ""},
           {"app/ok.txt", '0', "fine", ""},
           {"app/../../escape.txt", '0', "out", ""},
           {"app/sub/../../../up.txt", '0', "out", ""},
           {"/abs.txt", '0', "out", ""},
           {"app/helper/h.php", '0', "<?php // over the helper", ""},
           {"app/link", '2', "", "/etc"},
           {"app/planted/x.txt", '0', "through a link", ""},
           {"app/hard", '1', "", "app/ok.txt"},
           {"app/dev", '3', "", ""},
           {"loose.txt", '0', "no top folder: left to FTP", ""}},
          work + "/a.tgz");
    tar_archive reader;
    ASSERT_TRUE(reader.OpenSection(wxString::FromUTF8(work + "/a.tgz"), 0, static_cast<int32_t>(fs::file_size(work + "/a.tgz"))));
    WriteFile(work + "/h.php", UnpackHelperScript(token, key, "a.tgz", "s.state", "l.files", "tgz", HelperEntryList(reader)));
    reader.CloseSection();
    // A link someone left in the package folder, pointing outside.
    fs::create_directories(InSandbox("outside"));
    fs::create_directory_symlink(InSandbox("outside"), ftp_.AccountFolder() + "/site/pkg/planted");
    const std::string url = web_.Url("site/pkg/helper/h.php");
    CCurlClient client;
    std::string answer;
    // The token in the URL, or a wrong one in the body, opens nothing.
    ASSERT_EQ(client.GetURL(url + "?t=" + token + "&n=" + std::string(32, 'a') + "&cmd=unpack", answer, false), 0);
    EXPECT_EQ(client.GetResponseCode(), 403);
    HelperClient wrong(url, std::string(40, 'x'), key);
    EXPECT_EQ(wrong.Ask("cmd=unpack"), "not authentic: denied\n");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/site/pkg/ok.txt")) << "unpacked without the token";

    HelperClient helper(url, token, key);
    for (int step = 0; step < 20 && answer.rfind("done", 0) != 0; ++step) answer = helper.Ask("cmd=unpack");
    ASSERT_EQ(answer.rfind("done 1\n", 0), 0u) << answer;
    for (const char* refused : {"refused outside app/../../escape.txt", "refused outside app/sub/../../../up.txt",
                                "refused outside /abs.txt", "refused outside app/helper/h.php", "refused special app/link",
                                "refused special app/hard", "refused special app/dev",
                                "refused unwritable app/planted/x.txt"})
        EXPECT_NE(answer.find(refused), std::string::npos) << refused << "\n" << answer;
    EXPECT_EQ(ReadFile(ftp_.AccountFolder() + "/site/pkg/ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/site/pkg/loose.txt"));
    EXPECT_TRUE(fs::is_empty(InSandbox("outside")));
    // Only ok.txt and the helper's own files (the archive went once unpacked): nothing else
    // anywhere in the account.
    const auto written = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(ftp_.AccountFolder()))
            if (!entry.is_directory() && !entry.is_symlink())
                files.push_back(fs::relative(entry.path(), ftp_.AccountFolder()).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    EXPECT_EQ(written(), (std::vector<std::string>{"site/pkg/helper/h.php", "site/pkg/helper/l.files",
                                                   "site/pkg/helper/s.state", "site/pkg/ok.txt"}));

    answer = helper.Ask("cmd=list&from=0");
    ASSERT_EQ(answer.rfind("end\n", 0), 0u) << answer;
    std::map<wxString, CArchiveUpload::FileSum> listed;
    ASSERT_TRUE(ParseHelperFileList(answer.substr(4), &listed)) << answer;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed["ok.txt"].size, 4);
    EXPECT_EQ(listed["ok.txt"].crc, crc32(0, reinterpret_cast<const Bytef*>("fine"), 4));
    // The last answer ended the helper: it and its files are gone, and it answers nothing more.
    EXPECT_EQ(written(), std::vector<std::string>{"site/pkg/ok.txt"});
    EXPECT_NE(helper.Ask("cmd=unpack").rfind("not authentic: ", 0), std::string::npos);
    EXPECT_TRUE(helper.status == 404 || helper.status == 410) << helper.status;
}

// Where PHP may not remove the helper (a sticky work folder of another owner), its end still
// holds: the end mark in its state refuses every later request, valid token or not.
TEST_F(ArchiveUploadTest, AHelperThatCannotRemoveItselfRefusesEveryRequestAfterItsEnd)
{
    StartWeb("ftp");
    const std::string work = ftp_.AccountFolder() + "/site/pkg/helper";
    fs::create_directories(work);
    fs::permissions(work, fs::perms::all | fs::perms::sticky_bit);
    const std::string token(40, 't');
    const std::string key(64, 'k');
    WriteFile(work + "/h.php", UnpackHelperScript(token, key, "a.tgz", "s.state", "l.files", "tgz", ""));
    HelperClient helper(web_.Url("site/pkg/helper/h.php"), token, key);
    ASSERT_EQ(helper.Ask("cmd=end"), "ok\n");
    EXPECT_TRUE(fs::exists(work + "/h.php")) << "the test needs a helper that stays";
    for (const char* command : {"cmd=unpack", "cmd=list&from=0", "cmd=probe&name=tw-probe-12345678", "cmd=end"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(helper.Ask(command), "not authentic: ended\n");
        EXPECT_EQ(helper.status, 410);
    }
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/site/pkg/tw-probe-12345678"));
}

}  // namespace
