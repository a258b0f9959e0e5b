/*
 * Holds the fixture helpers the engine tests build on. Open destroys any current installer and
 * builds a new one over the given package, then hooks the recorder in as report listener and
 * question listener. UseLocalFolder points that installer's settings at a local folder. RunTask
 * and InstallLocal start tasks and block until the installer is idle. Open has to run first,
 * because every other helper dereferences installer_.
 */
#include "EngineFixture.h"
#include "support/EngineTestAccess.h"

#include <filesystem>

namespace enginetest {

void EngineTest::Open(const std::string& package_path)
{
    // Resetting first destroys the previous installer, and with it any worker it still runs,
    // before the new one is created over the same files.
    installer_.reset();
    description_ = package_description();
    ASSERT_TRUE(ReadSectionTable(package_path, table_));
    // The installer's own files go under a private home in the sandbox, so tests never touch the
    // real user's folders.
    const std::string driver = InSandbox("home/driver");
    std::filesystem::create_directories(driver);
    installer_ = std::make_unique<CInstaller>(description_, table_, driver + "/tarnwick-install", package_path,
                                              "1", "0", "");
    listener_.installer = installer_.get();
    installer_->SetListener(&listener_);
    installer_->SetQuestionListener(&listener_);
}

void EngineTest::UseLocalFolder(const std::string& target)
{
    // The install location page creates the folder before the tasks run.
    std::filesystem::create_directories(target);
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    settings.remote = false;
    // The trailing slash is added here because callers pass the folder without one.
    settings.local_dir = wxString::FromUTF8(target) + "/";
}

bool EngineTest::RunTask(const std::function<bool()>& start)
{
    if (!start()) return false;
    // A task that does not end within 60000 ms counts as a failure, just like one that could not
    // start.
    return installer_->WaitUntilIdle(60000);
}

bool EngineTest::InstallLocal(const std::string& target)
{
    UseLocalFolder(target);
    CInstaller& installer = *installer_;
    // The server test runs first, as the pages do. The && chain stops at the first step that
    // fails, and success also needs a recorded local-install Done report.
    return RunTask([&] { return installer.StartServerTest(&listener_); }) &&
           RunTask([&] { return EngineTestAccess::StartLocalInstall(installer); }) &&
           listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL);
}

}  // namespace enginetest
