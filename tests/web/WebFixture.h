#pragma once
// The web server tasks against real servers on loopback: a vsftpd account whose folder is also
// the document root of a `php -S` (as on a hosting account), a second `php -S` as the vendor's
// Loader download host, and an installer engine over a package built by tarnwick-pack from the
// project's helper scripts (fixtures/php).
#include "engine/base/CEngineListener.h"
#include "engine/run/CInstaller.h"
#include "engine/base/CTestListener.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"
#include "support/ReportRecorder.h"
#include "support/support.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace webtest {

using Report = testsupport::EngineReport;
using testsupport::ReportKind;
using Recorder = testsupport::ReportRecorder;

struct PackageOptions {
    bool encoded_files = true;
    bool all_binary = false;
    bool post_install_after_config = false;
    std::vector<std::string> config_files = {"config/a.php", "config/b.php", "config/c.php"};
    // Make the work folder and its ping script on disk, as task 2 would (off: run task 2).
    bool work_folder = true;
    // Off: the package brings no ping script.
    bool ping_script = true;
};

class WebTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the package and opens an engine over it, set up for the FTP account and web server.
    void Open(const PackageOptions& options = PackageOptions());
    // Writes setup-answers.json (helper scripts) / vendor-answers.json (download host).
    void ForceAnswers(const std::string& json);
    void ForceVendorAnswers(const std::string& json);
    // Places the setup script in the work folder as task 6 would.
    void PlaceSetupScript();
    // Starts a task and waits for its end.
    bool Run(const std::function<bool()>& start);
    std::string LogText() const;
    // The package folder on disk (the FTP account's "webapp").
    std::string PackageFolder() const { return ftp_.AccountFolder() + "/webapp"; }
    std::string WorkFolder() const { return PackageFolder() + "/krw-work-dir-1"; }

    testsupport::FtpDaemon ftp_;
    testsupport::PhpServer web_;
    testsupport::PhpServer vendor_;
    Recorder recorder_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
};

}  // namespace webtest
