// The upload job against scripted misbehaving servers: extra connections refused with 421, a
// control connection dropped in the middle of a STOR, and archives whose entry names point
// outside the package folder. Each fault gives one report (error 240) and a rerun completes.
#include "PoolTestSupport.h"

#include "package/tar_archive.h"
#include "support/ScriptedFtpServer.h"

#include <filesystem>

using namespace pooltest;
using testsupport::ScriptedFtpServer;

namespace {

std::map<std::string, std::string> SmallTree(int files)
{
    std::map<std::string, std::string> tree;
    for (int i = 0; i < files; ++i)
        tree["d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".php"] = std::string(2000 + 50 * i, 'a' + i % 26);
    return tree;
}

class FaultsTest : public PoolTest {
protected:
    bool StartServer(const std::vector<std::string>& behaviours)
    {
        if (!ftp_.Start(InSandbox("ftp"), behaviours)) return false;
        account_ = Account(ftp_.User(), ftp_.Password(), ftp_.Port(), "");
        return true;
    }
    std::map<std::string, std::string> OnServer() const { return ReadTree(ftp_.RootFolder()); }

    ScriptedFtpServer ftp_;
    install_settings account_;
};

// With 5 connections on a server that takes 2, the job reports error 240 once, however many
// connections fail; the same log then lets 2 connections finish with nothing missing.
TEST_F(FaultsTest, RefusedExtraConnectionsReportOnceAndFewerConnectionsComplete)
{
    ASSERT_TRUE(StartServer({"max-cons=2"})) << ftp_.Error();
    MakePackage(SmallTree(30));
    EXPECT_FALSE(Upload(*NewPool(), account_, 5));
    const auto errors = recorder_.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, POOL_FAILED_TRANSFER);
    EXPECT_FALSE(errors[0].text.empty());

    // The first job's connections are closed; the server sees them go a moment later.
    ASSERT_TRUE(testsupport::WaitFor([&] { return ftp_.LiveConnections() == 0; }, std::chrono::seconds(10)))
        << ftp_.LiveConnections() << " connections still open: " << ::testing::PrintToString(ftp_.Commands());
    EXPECT_TRUE(Upload(*NewPool(), account_, 2));
    EXPECT_EQ(recorder_.Errors().size(), 1u);
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
}

TEST_F(FaultsTest, DroppedControlConnectionDuringStorIsSentAgainWholeByTheRerun)
{
    ASSERT_TRUE(StartServer({"drop-stor=1"})) << ftp_.Error();
    auto tree = SmallTree(6);
    tree["d0/big.bin"] = std::string(200000, 'z');
    MakePackage(tree);
    EXPECT_FALSE(Upload(*NewPool(), account_, 1));
    ASSERT_EQ(recorder_.Errors().size(), 1u);
    EXPECT_EQ(recorder_.Errors()[0].code, POOL_FAILED_TRANSFER);

    const int stored_before = ftp_.Count("STOR");
    EXPECT_TRUE(Upload(*NewPool(), account_, 3));
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
    // The broken file and everything after it; nothing that was complete.
    EXPECT_EQ(ftp_.Count("STOR") - stored_before, 7);
}

// Names that would leave the package folder: nothing of such an archive is sent.
TEST_F(FaultsTest, EntryNamesOutsideThePackageFolderAreRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(StartServer({})) << ftp_.Error();
    for (const std::string bad : {"app/../../escape.php", "/etc/passwd", "C:evil.php", "app/a/../../b", "app/..\\..\\evil.php"}) {
        SCOPED_TRACE(bad);
        const std::string out = InSandbox("hostile.tgz");
        testsupport::WriteFile(InSandbox("hostile.py"),
                               "import io,tarfile\n"
                               "t=tarfile.open('" + out + "','w:gz')\n"
                               "for n in ['app/ok.php','" + bad + "']:\n"
                               "  i=tarfile.TarInfo(n); i.size=2; t.addfile(i,io.BytesIO(b'ok'))\n"
                               "t.close()\n");
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + InSandbox("hostile.py") + "'"), 0);
        tar_archive reader;
        ASSERT_TRUE(reader.OpenSection(out, 0, static_cast<int32_t>(std::filesystem::file_size(out))));
        auto pool = NewPool();
        EXPECT_FALSE(pool->BuildWorkList(account_, reader));
        reader.CloseSection();
        EXPECT_TRUE(pool->ErrorText().Contains("outside the installation folder")) << pool->ErrorText();
        std::vector<FTPWorkItem> list;
        pool->CopyWorkList(list);
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(pool->RunUpload(2, account_, 1, false));
    }
    EXPECT_EQ(ftp_.Count("STOR"), 0);
    EXPECT_EQ(ftp_.Count("MKD"), 0);
}

TEST_F(FaultsTest, DeleteFirstDeletesEachFileBeforeItsUpload)
{
    ASSERT_TRUE(StartServer({})) << ftp_.Error();
    MakePackage(SmallTree(5));
    ASSERT_TRUE(Upload(*NewPool(), account_, 2));
    // A new run over a fresh log: every file again, each one deleted first.
    install_log fresh;
    EXPECT_TRUE(Upload(*NewPool(false, false, "pkg", &fresh), account_, 2, true));
    const auto commands = ftp_.Commands();
    for (int i = 0; i < 5; ++i) {
        const std::string path = "pkg/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".php";
        const auto dele = std::find(commands.begin(), commands.end(), "DELE " + path);
        ASSERT_NE(dele, commands.end()) << path;
        EXPECT_NE(std::find_if(dele, commands.end(), [&](const std::string& c) { return c.find("STOR") == 0 && c.find("f" + std::to_string(i) + ".php") != std::string::npos; }), commands.end());
    }
    EXPECT_EQ(OnServer(), Expected(InSandbox("tree/app")));
}

}  // namespace
