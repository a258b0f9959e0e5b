// tarnwick-install as a program on the sample package, which needs its web server: installed
// remotely (vsftpd whose account folder php -S serves) and locally (a folder php -S serves),
// with the Loaders from the project's vendor host script. Afterwards the target holds the
// archive's files byte for byte, what the post-install script made, the Loader folder and the
// Loaders, and nothing else.
#include "WebFixture.h"

#include "support/ChildProcess.h"
#include "support/InstallProgram.h"

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReadTree;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace webtest {
namespace {

using Tree = std::map<std::string, std::string>;

const char kPackageFolder[] = "tarnwick-sample";
const char* const kLoaderFiles[] = {"quorvex/", "quorvex/quorvex-encoded-file.php",
                                    "quorvex/quorvex-loader-helper.php", "quorvex/quorvex_loader_lin_8.2.so"};

class InstallProgramWeb : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(testsupport::FindSamplePackage(&sample_));
    }

    // Runs tarnwick-install on the sample with a private home; its exit status. Standard output
    // and error are kept for Out() and Err().
    int Install(const std::string& settings, const std::string& options)
    {
        WriteFile(InSandbox("settings"), settings);
        const std::string home = InSandbox("home");
        const std::string command = "HOME='" + home + "' XDG_DATA_HOME='" + home +
                                    "/data' XDG_CONFIG_HOME='" + home + "/config' TARNWICK_FTP_PASSWORD='" +
                                    ftp_.Password() + "' '" + testsupport::ProgramPath("tarnwick-install") +
                                    "' " + options + " --settings '" + InSandbox("settings") + "' '" +
                                    sample_ + "' </dev/null >'" + InSandbox("out") + "' 2>'" +
                                    InSandbox("err") + "'";
        return RunCommand(command);
    }
    std::string Out() const { return ReadFile(InSandbox("out")); }
    std::string Err() const { return ReadFile(InSandbox("err")); }
    std::string Everything() const { return Out() + Err() + Logs() + Record(); }

    // Every log the program wrote (one folder above its private driver folder).
    std::string Logs() const { return testsupport::InstallProgramLogs(Sandbox()); }
    std::string Record() const { return testsupport::InstallProgramRecord(Sandbox()); }

    // The application archive of the sample (section 2), below its top folder.
    Tree ArchiveTree()
    {
        const std::string reference = InSandbox("reference");
        fs::create_directories(reference);
        EXPECT_EQ(
            RunCommand("/usr/bin/python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();"
                       "t=struct.unpack('<iiii',d[-16:]);open(sys.argv[2],'wb').write(d[t[2]:t[3]])\" '" +
                       sample_ + "' '" + reference + ".tgz' && tar xzf '" + reference + ".tgz' -C '" +
                       reference + "'"),
            0);
        return ReadTree(reference + "/tarnwick-sample");
    }

    // Checks the installed folder below root, and that root holds nothing else.
    void ExpectInstalled(const std::string& root)
    {
        Tree installed = ReadTree(root + "/" + kPackageFolder);
        for (const char* name : kLoaderFiles) {
            EXPECT_EQ(1u, installed.count(name)) << name;
            installed.erase(name);
        }
        // The post-install script's own file: the proof that it ran on the web server.
        EXPECT_EQ("0", installed["data/visits.txt"]);
        installed.erase("data/visits.txt");
        EXPECT_EQ(ArchiveTree(), installed);
        // The work folder and its scripts are gone; the target holds the package folder only.
        Tree rest = ReadTree(root);
        for (auto it = rest.begin(); it != rest.end();) {
            if (it->first.rfind(std::string(kPackageFolder) + "/", 0) == 0)
                it = rest.erase(it);
            else
                ++it;
        }
        EXPECT_TRUE(rest.empty()) << rest.begin()->first;
        EXPECT_NE(std::string::npos, Out().find("\nOK\n")) << Out();  // the post-install script's answer
        EXPECT_NE(std::string::npos, Record().find("post_install_script=1")) << Record();
    }

    std::string RemoteSettings() const
    {
        return "ftp-host " + ftp_.Host() + "\nftp-port " + std::to_string(ftp_.Port()) + "\nftp-user " +
               ftp_.User() + "\nftp-dir " + ftp_.LoginFolder() + "\nhttp-url " + web_.Url() + "\n";
    }

    std::string sample_;
};

TEST_F(InstallProgramWeb, InstallsRemotelyWithTheLoaders)
{
    ASSERT_EQ(0, Install(RemoteSettings(), "--yes")) << Out() << Err() << Logs();
    ExpectInstalled(ftp_.AccountFolder());
    // The server did it: the setup script fetched the Loaders, and they passed the test.
    EXPECT_NE(std::string::npos, Logs().find("[server --> server]")) << Logs();
    EXPECT_NE(std::string::npos, Logs().find("Loaders functioning correctly"));
    EXPECT_NE(std::string::npos, Out().find("Installed into ftp://anonymous@127.0.0.1:" +
                                            std::to_string(ftp_.Port()) + "/pub/tarnwick-sample/"))
        << Out();
    EXPECT_NE(std::string::npos, Record().find("install_type=remote"));
    // The tidy removed the work folder: the record no longer names one.
    EXPECT_EQ(std::string::npos, Record().find("work_dir")) << Record();
    const std::string all = Everything();
    EXPECT_EQ(std::string::npos, all.find("tarnwick@test"));
    EXPECT_EQ(std::string::npos, all.find("tarnwick%40test"));
}

// The same installation with the archive unpacked on the server, where PHP runs as the FTP
// account's user: the result is the same, file for file, and the log says how it got there.
TEST_F(InstallProgramWeb, InstallsRemotelyInArchiveMode)
{
    web_.Stop();
    web_.RunAs("ftp");
    fs::permissions(InSandbox(""), fs::perms::others_exec, fs::perm_options::add);
    ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("web.log"))) << web_.Error();
    ASSERT_EQ(0, Install(RemoteSettings() + "upload-mode archive\n", "--yes")) << Out() << Err() << Logs();
    ExpectInstalled(ftp_.AccountFolder());
    EXPECT_NE(std::string::npos, Logs().find("Upload mode: archive (archive mode chosen in the settings; ")) << Logs();
    EXPECT_NE(std::string::npos, Logs().find(", 0 to upload again over FTP")) << Logs();
    EXPECT_EQ(1, Install(RemoteSettings() + "upload-mode fast\n", "--yes"));
    EXPECT_NE(std::string::npos, Err().find("upload-mode must be files, archive or auto, not fast")) << Err();
}

TEST_F(InstallProgramWeb, InstallsLocallyWithTheLoaders)
{
    const std::string target = ftp_.AccountFolder();
    ASSERT_EQ(0,
              Install("install-type local\nlocal-dir " + target + "\nhttp-url " + web_.Url() + "\n", "--yes"))
        << Out() << Err() << Logs();
    ExpectInstalled(target);
    EXPECT_NE(std::string::npos, Out().find("Installed into " + target + "/tarnwick-sample")) << Out();
    EXPECT_NE(std::string::npos, Record().find("install_type=local"));
}

// Without http-url a remote installation takes the address that the FTP test's search finds: the
// FTP host on port 80, with the FTP folder as the path (php -S serves the FTP root there).
TEST_F(InstallProgramWeb, RemoteInstallationFindsItsWebAddress)
{
    testsupport::ChildProcess port80;
    const std::string log = InSandbox("port80.log");
    ASSERT_TRUE(port80.Start({"/usr/bin/php", "-S", ftp_.Host() + ":80", "-t",
                              fs::path(ftp_.AccountFolder()).parent_path().string()},
                             log));
    testsupport::WaitFor(
        [&] { return ReadFile(log).find("started") != std::string::npos || !port80.Running(); },
        std::chrono::seconds(10));
    if (ReadFile(log).find("started") == std::string::npos)
        GTEST_SKIP() << "port 80 is taken: " << ReadFile(log);
    std::string settings = RemoteSettings();
    settings.erase(settings.find("http-url"));
    ASSERT_EQ(0, Install(settings, "--yes")) << Out() << Err() << Logs();
    EXPECT_NE(std::string::npos, Out().find("Web address found: http://" + ftp_.Host() + "/pub/")) << Out();
    ExpectInstalled(ftp_.AccountFolder());
}

// No download host answers: the question gets Cancel at once, or after three tries with --yes;
// either way the installation fails with the question's text and leaves no temporary files.
TEST_F(InstallProgramWeb, CancelledLoaderQuestionEndsCleanly)
{
    ForceVendorAnswers(R"J({"test": "DOWN"})J");
    const std::string target = ftp_.AccountFolder();
    for (const auto& c : {std::make_pair("", 0), std::make_pair("--yes", 3)}) {
        SCOPED_TRACE(c.first);
        fs::remove_all(target + "/tarnwick-sample");
        EXPECT_EQ(1, Install("install-type local\nlocal-dir " + target + "\nhttp-url " + web_.Url() + "\n",
                             c.first))
            << Out() << Err();
        EXPECT_NE(std::string::npos, Err().find("A temporary problem has prevented a connection")) << Err();
        size_t retries = 0;
        for (size_t at = Out().find("trying again"); at != std::string::npos;
             at = Out().find("trying again", at + 1))
            ++retries;
        EXPECT_EQ(static_cast<size_t>(c.second), retries) << Out();
        EXPECT_TRUE(fs::exists(target + "/tarnwick-sample/index.php"));
        EXPECT_FALSE(fs::exists(target + "/tarnwick-sample/quorvex/quorvex-encoded-file.php"));
        for (const auto& entry : fs::directory_iterator(target + "/tarnwick-sample"))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("krw-work-dir"))
                << entry.path();
    }
}

// Loaders that arrive but fail their test: the installation fails with the helper page message
// and names the page, which stays on the server with the Loaders.
TEST_F(InstallProgramWeb, LoadersThatFailTheirTestNameTheHelperPage)
{
    ForceVendorAnswers(R"J({"encoded-answer": "failed"})J");
    EXPECT_EQ(1, Install(RemoteSettings(), "--yes")) << Out() << Err();
    EXPECT_NE(std::string::npos, Err().find("A page has been uploaded to your server")) << Err();
    EXPECT_NE(std::string::npos, Out().find("Loader helper page: " +
                                            web_.Url("tarnwick-sample/quorvex/quorvex-loader-helper.php")))
        << Out();
    EXPECT_TRUE(fs::exists(ftp_.AccountFolder() + "/tarnwick-sample/quorvex/quorvex-loader-helper.php"));
    EXPECT_EQ(1u, ReadTree(ftp_.AccountFolder()).size() -
                      ReadTree(ftp_.AccountFolder() + "/tarnwick-sample").size());
}

}  // namespace
}  // namespace webtest
