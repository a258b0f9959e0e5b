// The unattended installer as a program: a local installation of the built-in sample package
// and of test packages (tar and zip) leaves the archive's files byte for byte in the target,
// and the settings file is checked the way the pages check their fields.
#include "EnginePackage.h"

#include "support/InstallProgram.h"
#include "support/support.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace enginetest;
using testsupport::ProgramPath;
using testsupport::RunCommand;
using testsupport::WriteFile;

class InstallProgramTest : public testsupport::SandboxedTest {
protected:
    // Runs tarnwick-install with a private home; returns its exit status, stderr in *errors.
    int Install(const std::string& settings, const std::string& package, const std::string& options = "--yes",
                std::string* errors = nullptr)
    {
        const testsupport::InstallRun run = testsupport::RunInstallProgram(Sandbox(), settings, package, options);
        if (errors != nullptr) *errors = run.err;
        return run.status;
    }
};

TEST_F(InstallProgramTest, InstallsTestPackagesByteForByte)
{
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "tar");
        const std::string work = InSandbox(zip ? "zip" : "tar");
        PackageSpec contents;
        contents.zip = zip;
        contents.package_folder = "shop";
        for (int i = 0; i < 300; ++i) contents.files["app/mod" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".php"] = std::string(i * 37, 'x');
        contents.files["app/big.bin"] = std::string(3 << 20, 'b');
        const std::string package = BuildPackage(work, contents);
        std::string errors;
        ASSERT_EQ(Install("install-type=local\nlocal-dir=" + work + "/target\n", package, "--yes", &errors), 0) << errors;
        fs::create_directories(work + "/reference");
        ASSERT_EQ(RunCommand(zip ? "unzip -q '" + work + "/archive.zip' -d '" + work + "/reference'"
                                 : "tar xzf '" + work + "/archive.tgz' -C '" + work + "/reference'"),
                  0);
        EXPECT_EQ(ReadTree(work + "/target/shop"), ReadTree(work + "/reference/app"));
        EXPECT_EQ(ReadTree(work + "/target").size(), ReadTree(work + "/target/shop").size() + 1);  // work folder gone
    }
}

TEST_F(InstallProgramTest, InstallsTheSamplePackage)
{
    std::string sample;
    ASSERT_NO_FATAL_FAILURE(testsupport::FindSamplePackage(&sample));
    // Without http-url the tasks that need the web server wait for a later run, and it says so.
    const testsupport::InstallRun run = testsupport::RunInstallProgram(
        Sandbox(), "local-dir " + InSandbox("www") + "\npackage-folder sample\n", sample, "--yes");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Not done yet: the check and installation of the Quorvex Loaders"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Not done yet: the post-install script"), std::string::npos) << run.out;
    const std::string reference = InSandbox("reference");
    fs::create_directories(reference);
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();"
                         "t=struct.unpack('<iiii',d[-16:]);open(sys.argv[2],'wb').write(d[t[2]:t[3]])\" '" +
                         sample + "' '" + reference + ".tgz' && tar xzf '" + reference + ".tgz' -C '" + reference + "'"),
              0);
    EXPECT_EQ(ReadTree(InSandbox("www/sample")), ReadTree(reference + "/tarnwick-sample"));
}

TEST_F(InstallProgramTest, RefusesSettingsThePagesRefuse)
{
    PackageSpec contents;
    contents.files["app/index.php"] = "<?php";
    const std::string package = BuildPackage(InSandbox("pkg"), contents);
    struct Case {
        std::string settings;
        int status;
        std::string message;
    } cases[] = {
        {"local-dir relative/folder\n", 1, "Please enter an absolute path."},
        {"local-dir " + InSandbox("t") + "\npackage-folder ../up\n", 1, "Please enter a valid name"},
        {"local-dir " + InSandbox("t") + "\ncolour blue\n", 2, "unknown setting: colour blue"},
        {"install-type remote\nftp-host 127.0.0.1\n", 1, "Please enter a username and password"},
        {"local-dir " + InSandbox("missing") + "\n", 1, "does not exist"},
        {"local-dir " + InSandbox("t") + "\nhttp-timeout 0\n", 1, "http-timeout must be a number of seconds from 1"},
        {"local-dir " + InSandbox("t") + "\nhttp-connect-timeout soon\n", 1,
         "http-connect-timeout must be a number of seconds from 1 to 86400, not soon"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Install(c.settings, package, "", &errors), c.status) << c.settings;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(errors.find("secret-word"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(InSandbox("missing")));  // without --yes the folder is not created
}

// Files of an earlier installation in the package folder: --yes answers the question with Yes;
// without it the installation stops, saying why, and leaves them as they were.
TEST_F(InstallProgramTest, InstallsOverAnEarlierInstallationOnlyWithYes)
{
    PackageSpec contents;
    contents.package_folder = "shop";
    contents.files["app/index.php"] = "<?php // new";
    const std::string package = BuildPackage(InSandbox("pkg"), contents);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "--yes" : "without --yes");
        const std::string target = InSandbox(yes ? "yes" : "no");
        WriteFile(target + "/shop/index.php", "<?php // earlier");
        std::string errors;
        EXPECT_EQ(Install("local-dir " + target + "\n", package, yes ? "--yes" : "", &errors), yes ? 0 : 1) << errors;
        EXPECT_EQ(testsupport::ReadFile(target + "/shop/index.php"), yes ? "<?php // new" : "<?php // earlier");
        if (!yes) {
            EXPECT_NE(errors.find("holds an earlier installation"), std::string::npos) << errors;
        }
    }
}
