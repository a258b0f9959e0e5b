#include "WebFixture.h"
#include "support/EngineTestAccess.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::FixturePath;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace webtest {

namespace {

// The script is copied next to the manifest, which names its files relative to itself.
std::string Script(const std::string& folder, const char* key, const char* name, const char* file)
{
    fs::copy_file(FixturePath(file), folder + "/" + name, fs::copy_options::overwrite_existing);
    return std::string("\"") + key + "\": {\"name\": \"" + name + "\", \"file\": \"" + name + "\"},\n";
}

std::string Manifest(const std::string& folder, const PackageOptions& options)
{
    std::string configs;
    for (const std::string& path : options.config_files)
        configs += (configs.empty() ? "" : ", ") + std::string("{\"path\": \"") + path + "\", \"mode\": \"640\"}";
    return "{\n\"application_folder\": \"app\",\n\"localised_files\": \"locale-files\",\n\"package_name\": \"Web App\",\n\"package_id\": 7,\n"
           "\"package_folder_name\": \"webapp\",\n\"post_install_script\": \"install/post.php\",\n" +
           (options.ping_script ? Script(folder, "ping_script", "ping.php", "php/ping.php") : std::string()) +
           Script(folder, "encoded_test_script", "encoded-test.php", "php/encoded-test.php") +
           Script(folder, "setup_script", "setup.php", "php/setup.php") + Script(folder, "untar_script", "untar.php", "php/untar.php") +
           "\"encoded_files\": " + (options.encoded_files ? "true" : "false") + ",\n\"all_binary\": " +
           (options.all_binary ? "true" : "false") + ",\n\"post_install_after_config\": " +
           (options.post_install_after_config ? "true" : "false") + ",\n\"config_files\": [" + configs + "]\n}\n";
}

}  // namespace

void WebTest::SetUp()
{
    SandboxedTest::SetUp();
    ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
    ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("web.log"))) << web_.Error();
    fs::create_directories(InSandbox("vendor"));
    fs::copy_file(FixturePath("php/vendor/loader-controller-3.php"), InSandbox("vendor/loader-controller-3.php"));
    ASSERT_TRUE(vendor_.Start(InSandbox("vendor"))) << vendor_.Error();
    setenv("TARNWICK_LOADER_HOST_PRIMARY", vendor_.Url().c_str(), 1);
    // Nothing listens there: the secondary host never answers.
    setenv("TARNWICK_LOADER_HOST_SECONDARY", "http://127.0.0.1:1", 1);
}

void WebTest::TearDown()
{
    installer_.reset();
    unsetenv("TARNWICK_LOADER_CA_FILE");
    vendor_.Stop();
    web_.Stop();
    ftp_.Stop();
    SandboxedTest::TearDown();
}

void WebTest::Open(const PackageOptions& options)
{
    const std::string app = InSandbox("pkg/app/webapp");
    fs::create_directories(app + "/install");
    WriteFile(app + "/index.php", "<?php echo 'hello';\n");
    WriteFile(app + "/install/post.php", "<?php echo 'post-install ran, locale=' . ($_GET['locale'] ?? 'none');\n");
    for (const std::string& config : options.config_files) {
        fs::create_directories(fs::path(app + "/" + config).parent_path());
        WriteFile(app + "/" + config, "<?php\n");
    }
    // Start-up reads the localised documents before the description: the package brings one.
    fs::create_directories(InSandbox("pkg/locale-files/en"));
    WriteFile(InSandbox("pkg/locale-files/en/readme.txt"), "readme");
    WriteFile(InSandbox("pkg/manifest.json"), Manifest(InSandbox("pkg"), options));
    const std::string package = InSandbox("pkg/webapp.run");
    ASSERT_EQ(0, RunCommand("'" + testsupport::ProgramPath("tarnwick-pack") + "' build --no-driver -m '" +
                            InSandbox("pkg/manifest.json") + "' -o '" + package + "' >'" + InSandbox("pack.log") +
                            "' 2>&1"))
        << ReadFile(InSandbox("pack.log"));
    ASSERT_TRUE(ReadSectionTable(package, table_));
    fs::create_directories(InSandbox("home/driver"));
    installer_ = std::make_unique<CInstaller>(description_, table_, InSandbox("home/driver/tarnwick-install"),
                                              package, "1", "0", "");
    ASSERT_TRUE(installer_->PackageLoaded()) << LogText();
    recorder_.installer = installer_.get();
    installer_->SetListener(&recorder_);

    testsupport::UseAccount(EngineTestAccess::Settings(*installer_), ftp_, ftp_.Password(), web_.Url());
    EngineTestAccess::Settings(*installer_).work_dir_name = "krw-work-dir-1";

    // The folders and scripts of task 2, made as the FTP account's owner would have them.
    if (!options.work_folder) return;
    fs::create_directories(WorkFolder() + "/tmp");
    for (const std::string& folder : {PackageFolder(), WorkFolder(), WorkFolder() + "/tmp"})
        chmod(folder.c_str(), 0777);
    fs::copy_file(FixturePath("php/ping.php"), WorkFolder() + "/ping.php");
}

void WebTest::ForceAnswers(const std::string& json)
{
    WriteFile(ftp_.AccountFolder() + "/setup-answers.json", json);
}

void WebTest::ForceVendorAnswers(const std::string& json)
{
    WriteFile(InSandbox("vendor/vendor-answers.json"), json);
}

void WebTest::PlaceSetupScript()
{
    fs::copy_file(FixturePath("php/setup.php"), WorkFolder() + "/setup.php", fs::copy_options::overwrite_existing);
}

bool WebTest::Run(const std::function<bool()>& start)
{
    return start() && installer_->WaitUntilIdle(120000);
}

std::string WebTest::LogText() const
{
    std::string text;
    installer_->Log().ReadLog(text);
    return text;
}

}  // namespace webtest
