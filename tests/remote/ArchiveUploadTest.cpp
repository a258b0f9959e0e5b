// Archive mode against real servers: vsftpd on loopback whose account folder `php -S` serves, as
// on a hosting account. PHP runs as the FTP account's own user (what makes archive mode safe) or
// as another one (what must make the driver fall back to files mode). The unpack helper is also
// driven directly with archives made here, hostile entries included.
#include "RemoteFixture.h"

#include "engine/ArchiveUpload.h"
#include "engine/EngineCodes.h"
#include "engine/HelperEntryList.h"
#include "ftp/CurlClient.h"
#include "ftp/FTPSettings.h"
#include "package/tar_archive.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <random>

using namespace remotetest;
namespace fs = std::filesystem;
using testsupport::FtpDaemon;
using testsupport::PhpServer;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::map<std::string, std::string> Application()
{
    std::map<std::string, std::string> files = {
        {"index.php", "<?php echo 'hello';"},
        {"empty.txt", ""},
        {"a name with blanks.txt", "blanks"},
        {"data/", ""},
        {"lib/big.bin", std::string(200000, 'b')},
    };
    for (int i = 0; i < 60; ++i)
        files["lib/m" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".php"] = std::string(300 + 41 * i, 'a' + i % 26);
    return files;
}

// Data that does not compress, so that unpacking it takes real work.
std::string Noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(random());
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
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
        installer_->Settings().http_url = web_.Url();
        installer_->Settings().upload_mode = mode;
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
    StartWeb();
    for (const char* format : {"tar", "zip"}) {
        SCOPED_TRACE(format);
        archive_format_ = format;
        upload_as_archive_ = true;
        fs::remove_all(Package());
        Prepare(Application(), UploadMode::Auto);
        ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
        ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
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
}

TEST_F(ArchiveUploadTest, FallsBackToFilesWhenTheAccountCannotManageWhatPhpMakes)
{
    StartWeb("");  // PHP runs as root: the anonymous FTP account cannot overwrite its files
    Prepare(Application());
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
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
        if (!c.web_address) installer_->Settings().http_url = "http://";
        ASSERT_TRUE(UploadLikeTheProgressPage());
        ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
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
    ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find(", 0 to upload again"), std::string::npos) << log;
    EXPECT_GE(Count(ReadFile(InSandbox("php.log")), "cmd=unpack"), 2u) << "not unpacked in steps";
}

TEST_F(ArchiveUploadTest, AFileDamagedAfterUnpackingIsFoundAndUploadedAgain)
{
    // Stands in for whatever spoils a file on the server between the unpack and the check.
    WriteFile(InSandbox("damage.php"),
              "<?php if (($_GET['cmd'] ?? '') === 'list' && ($_GET['from'] ?? '') === '0') {\n"
              "  $f = '" + Package() + "/lib/big.bin'; $d = file_get_contents($f); $d[1000] = 'X';\n"
              "  file_put_contents($f, $d); @unlink('" + Package() + "/index.php'); }\n");
    StartWeb("ftp", {"auto_prepend_file=" + InSandbox("damage.php")});
    Prepare(Application());
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
    const std::string log = Log(*installer_);
    EXPECT_NE(log.find("Not as in the archive, to upload again: pkg/lib/big.bin\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Not as in the archive, to upload again: pkg/index.php\n"), std::string::npos) << log;
    EXPECT_NE(log.find(", 2 to upload again over FTP"), std::string::npos) << log;
    EXPECT_EQ(AppFilesStored(), 2u);
}

TEST_F(ArchiveUploadTest, CancelDuringTheUnpackRollsBackEverythingTheRunMade)
{
    WriteFile(InSandbox("slow.php"), "<?php if (($_GET['cmd'] ?? '') === 'unpack') usleep(300000);\n");
    StartWeb("ftp", {"max_execution_time=1", "auto_prepend_file=" + InSandbox("slow.php")});
    // As in the time-limit test: more files than one 0.3 s step can hold on a fast idle machine,
    // so the cancel lands between steps.
    auto files = Application();
    for (int i = 0; i < 12000; ++i) files["many/d" + std::to_string(i % 120) + "/f" + std::to_string(i) + ".php"] = "<?php // " + std::to_string(i);
    files["noise/n.bin"] = Noise(4 << 20, 1);
    Prepare(files);
    ASSERT_TRUE(installer_->StartUpload());
    ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(Package() + "/many"); }, std::chrono::seconds(60)))
        << Log(*installer_);
    installer_->CancelCurrent();
    ASSERT_TRUE(installer_->WaitUntilIdle(30000));
    EXPECT_FALSE(recorder_.Has(ReportKind::Done, DONE_UPLOAD));
    EXPECT_EQ(Log(*installer_).find("Archive unpacked on the server"), std::string::npos) << "not cancelled mid-unpack";
    bool removed = false;
    ASSERT_TRUE(RunTask([&] { return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { removed = ok; }); }));
    EXPECT_TRUE(removed);
    EXPECT_EQ(std::distance(fs::directory_iterator(ftp_.AccountFolder()), {}), 0)
        << "left: " << ReadTree(ftp_.AccountFolder()).size() << " files";
}

// ---- the helper on its own ----

struct TarEntry {
    std::string name;
    char type = '0';
    std::string content;
    std::string link;
};

void Octal(char* field, size_t width, unsigned long long value)
{
    char text[32];
    snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
    memcpy(field, text, width);  // the digits and their NUL
}

std::string TarGz(const std::vector<TarEntry>& entries, const std::string& path)
{
    std::string tar;
    for (const TarEntry& entry : entries) {
        char header[512] = {};
        memcpy(header, entry.name.data(), std::min<size_t>(entry.name.size(), 100));
        Octal(header + 100, 8, entry.type == '5' ? 0755 : 0644);
        Octal(header + 108, 8, 0);
        Octal(header + 116, 8, 0);
        Octal(header + 124, 12, entry.content.size());
        Octal(header + 136, 12, 0);
        header[156] = entry.type;
        memcpy(header + 157, entry.link.data(), std::min<size_t>(entry.link.size(), 100));
        memcpy(header + 257, "ustar\0" "00", 8);
        memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        Octal(header + 148, 7, sum);
        tar.append(header, 512);
        tar += entry.content;
        tar.append((512 - entry.content.size() % 512) % 512, '\0');
    }
    tar.append(1024, '\0');
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, tar.data(), static_cast<unsigned>(tar.size()));
    gzclose(out);
    return path;
}

TEST_F(ArchiveUploadTest, HelperWritesNothingOutsideThePackageFolderAndAnswersOnlyItsToken)
{
    StartWeb("");
    const std::string work = ftp_.AccountFolder() + "/site/pkg/helper";
    fs::create_directories(work);
    const std::string token(40, 'k');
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
          work + "/h.tgz");
    tar_archive reader;
    ASSERT_TRUE(reader.OpenSection(wxString::FromUTF8(work + "/h.tgz"), 0, static_cast<int32_t>(fs::file_size(work + "/h.tgz"))));
    WriteFile(work + "/h.php", UnpackHelperScript(token, "h.tgz", "tgz", HelperEntryList(reader)));
    reader.CloseSection();
    // A link someone left in the package folder, pointing outside.
    fs::create_directories(InSandbox("outside"));
    fs::create_directory_symlink(InSandbox("outside"), ftp_.AccountFolder() + "/site/pkg/planted");
    CCurlClient client;
    std::string answer;
    const std::string base = web_.Url("site/pkg/helper/h.php?");
    ASSERT_EQ(client.GetURL(base + "t=" + std::string(40, 'x') + "&cmd=unpack", answer, false), 0);
    EXPECT_EQ(client.GetResponseCode(), 403);
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/site/pkg/ok.txt")) << "unpacked without the token";

    for (int step = 0; step < 20 && answer.rfind("done", 0) != 0; ++step)
        ASSERT_EQ(client.GetURL(base + "t=" + token + "&cmd=unpack", answer, false), 0);
    ASSERT_EQ(answer.rfind("done 1\n", 0), 0u) << answer;
    for (const char* refused : {"refused outside app/../../escape.txt", "refused outside app/sub/../../../up.txt",
                                "refused outside /abs.txt", "refused outside app/helper/h.php", "refused special app/link",
                                "refused special app/hard", "refused special app/dev",
                                "refused unwritable app/planted/x.txt"})
        EXPECT_NE(answer.find(refused), std::string::npos) << refused << "\n" << answer;
    EXPECT_EQ(ReadFile(ftp_.AccountFolder() + "/site/pkg/ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(ftp_.AccountFolder() + "/site/pkg/loose.txt"));
    EXPECT_TRUE(fs::is_empty(InSandbox("outside")));
    // Only ok.txt and the work folder's own files: nothing else anywhere in the account.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(ftp_.AccountFolder()))
        if (!entry.is_directory() && !entry.is_symlink()) written.push_back(fs::relative(entry.path(), ftp_.AccountFolder()).string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"site/pkg/helper/h.files", "site/pkg/helper/h.php", "site/pkg/helper/h.state",
                                                 "site/pkg/helper/h.tgz", "site/pkg/ok.txt"}));

    ASSERT_EQ(client.GetURL(base + "t=" + token + "&cmd=list&from=0", answer, false), 0);
    std::string rest = answer.substr(answer.find('\n') + 1);
    std::map<wxString, CArchiveUpload::FileSum> listed;
    ASSERT_TRUE(ParseHelperFileList(rest, &listed)) << answer;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed["ok.txt"].size, 4);
    EXPECT_EQ(listed["ok.txt"].crc, crc32(0, reinterpret_cast<const Bytef*>("fine"), 4));
}

}  // namespace
