// The permissions the setup script's testmode answer reports (task 6) are what the upload's
// permission pass (task 0) takes as the server's defaults: an entry already at the default is
// left alone, any other gets SITE CHMOD. Against an FTP server that honours SITE CHMOD, whose
// folder php -S serves.
#include "WebFixture.h"

#include "ftp/DefaultPermissions.h"
#include "support/ScriptedFtpServer.h"
#include "support/EngineTestAccess.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::FixturePath;
using testsupport::WriteFile;

namespace webtest {
namespace {

class PermissionDefaults : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        ASSERT_TRUE(chmod_ftp_.Start(InSandbox("chmod-ftp"))) << chmod_ftp_.Error();
        ASSERT_TRUE(chmod_web_.Start(chmod_ftp_.RootFolder())) << chmod_web_.Error();
    }
    void TearDown() override
    {
        SetDefaultPermissions("644", "755");  // process-wide: the next test starts afresh
        chmod_web_.Stop();
        chmod_ftp_.Stop();
        WebTest::TearDown();
    }

    // The package folder on the chmod server, with the work folder and ping script of task 2.
    void UseChmodServer()
    {
        engine_settings& settings = EngineTestAccess::Settings(*installer_);
        settings.ftp_port = chmod_ftp_.Port();
        settings.ftp_user = wxString::FromUTF8(chmod_ftp_.User());
        settings.ftp_password = wxString::FromUTF8(chmod_ftp_.Password());
        settings.ftp_dir.clear();
        settings.http_url = wxString::FromUTF8(chmod_web_.Url());
        const std::string work = chmod_ftp_.RootFolder() + "/webapp/krw-work-dir-1";
        fs::create_directories(work + "/tmp");
        fs::copy_file(FixturePath("php/ping.php"), work + "/ping.php");
        server_capabilities caps = installer_->Capabilities();
        caps.chmod_tested = caps.chmod_works = caps.can_overwrite = true;
        EngineTestAccess::SetCapabilities(*installer_, caps);
    }

    // The SITE CHMOD commands for the package since the first `from` commands, sorted, without
    // the quotes around the path (whether they are sent is a process-wide setting).
    std::vector<std::string> ChmodsSince(size_t from) const
    {
        std::vector<std::string> found;
        const std::vector<std::string> commands = chmod_ftp_.Commands();
        for (size_t i = from; i < commands.size(); ++i) {
            std::string command = commands[i];
            if (command.rfind("SITE chmod", 0) != 0 || command.find("krw-work-dir") != std::string::npos)
                continue;
            command.erase(std::remove(command.begin(), command.end(), '"'), command.end());
            found.push_back(command);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    testsupport::ScriptedFtpServer chmod_ftp_;
    testsupport::PhpServer chmod_web_;
};

TEST_F(PermissionDefaults, PermissionPassSkipsWhatTheServerMakesByDefault)
{
    PackageOptions options;
    options.config_files.clear();
    options.work_folder = false;
    Open(options);
    UseChmodServer();
    // The archive holds the modes the files were written with: 644 files and 755 folders.
    const struct {
        const char* testmode;  // decimal, as PHP prints fileperms()
        const char* file;
        const char* folder;
        std::vector<std::string> chmods;
    } cases[] = {
        {"420:493", "644", "755", {"SITE chmod 755 webapp/"}},
        {"384:448",
         "600",
         "700",
         {"SITE chmod 644 webapp/index.php", "SITE chmod 644 webapp/install/post.php",
          "SITE chmod 755 webapp/", "SITE chmod 755 webapp/install/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testmode);
        WriteFile(chmod_ftp_.RootFolder() + "/setup-answers.json",
                  std::string("{\"testmode\": \"") + c.testmode + "\"}");
        recorder_.Clear();
        ASSERT_TRUE(Run([&] { return installer_->StartHttpTest(&recorder_); }));
        ASSERT_EQ(1, recorder_.Count(ReportKind::Done, DONE_HTTP_TEST)) << LogText();
        EXPECT_EQ(c.file, DefaultFilePermission());
        EXPECT_EQ(c.folder, DefaultFolderPermission());
        const size_t before = chmod_ftp_.Commands().size();
        ASSERT_TRUE(Run([&] { return EngineTestAccess::StartUpload(*installer_); }));
        ASSERT_EQ(1, recorder_.Count(ReportKind::Done, DONE_UPLOAD)) << LogText();
        EXPECT_EQ(c.chmods, ChmodsSince(before)) << LogText();
    }
}

}  // namespace
}  // namespace webtest
