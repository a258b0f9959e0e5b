// Remote installations through the engine against a real vsftpd on loopback: the server test
// (task 2), the upload (task 0), the tidy (task 5) and the removal of a partial installation
// (task 3), checked on the server's disk and in the server's and the run's logs.
#include "RemoteFixture.h"

#include "engine/base/CInstallerThread.h"
#include "engine/remote/PoolJob.h"
#include "ftp/FTPSettings.h"
#include "support/FtpDaemon.h"
#include "support/EngineTestAccess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

using namespace remotetest;
using testsupport::FtpDaemon;

namespace {

// 44 entries: four fixed ones, among them a 70000-byte file and an empty folder, plus 40 PHP files
// spread over lib/m0..m3. For example, i=5 gives lib/m1/f5.php with 500+37*5 = 685 bytes of 'f'.
std::map<std::string, std::string> Application()
{
    std::map<std::string, std::string> files = {
        {"index.php", "<?php echo 'hello';"},
        {"config/config.php", "<?php $a = 1;"},
        {"data/", ""},
        {"lib/big.bin", std::string(70000, 'b')},
    };
    for (int i = 0; i < 40; ++i)
        files["lib/m" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".php"] = std::string(500 + 37 * i, 'a' + i % 26);
    return files;
}

class RemoteInstallTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        // The daemon's files live in the sandbox; if it cannot start, every test stops here with
        // its error.
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        SetActiveMode(false);
    }
    // Server-side disk path of the installed package: the account folder plus the manifest's
    // package_folder_name "pkg".
    std::string Package() const { return ftp_.AccountFolder() + "/pkg"; }

    FtpDaemon ftp_;
};

TEST_F(RemoteInstallTest, ServerTestUploadAndTidyLeaveExactlyTheApplication)
{
    BuildAndOpen(Application());
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/inst/");
    // Runs the server test to its end; TestsPassed with code 0 is required before any upload.
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
    // Each of the ten stages must have reported itself, not just the final pass.
    for (int stage : {TEST_STAGE_FTP_CAPABILITIES, TEST_STAGE_FOLDERS, TEST_STAGE_UPLOAD, TEST_STAGE_OVERWRITE,
                      TEST_STAGE_DELETE, TEST_STAGE_REMOVE_FOLDER, TEST_STAGE_CREATE_FOLDER, TEST_STAGE_PING_SCRIPT,
                      TEST_STAGE_UNTAR_SCRIPT, TEST_STAGE_WEB_ADDRESS_SEARCH})
        EXPECT_TRUE(recorder_.Has(ReportKind::TestStage, stage)) << stage;
    const server_capabilities caps = installer_->Capabilities();
    EXPECT_TRUE(caps.can_make_folders && caps.can_upload && caps.can_overwrite && caps.can_delete_files &&
                caps.can_remove_folders);
    EXPECT_TRUE(caps.chmod_tested);
    EXPECT_FALSE(caps.chmod_works);  // vsftpd refuses SITE CHMOD to anonymous users
    const install_settings settings = installer_->TakeSettings();
    // The FTP folder pub/inst/ lies at AccountFolder()/inst on disk, so the work folder the test
    // made is looked up there.
    const std::string work = ftp_.AccountFolder() + "/inst/" + std::string(settings.work_dir.utf8_str());
    for (const std::string& path : {work + "/tmp", work + "/modetestdir", work + "/ping.php", work + "/untar.php"})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;

    ASSERT_TRUE(UploadLikeTheProgressPage());
    // chmod_works is false above, so the upload must skip the permission stage.
    EXPECT_FALSE(recorder_.Has(ReportKind::Stage, STAGE_PERMISSIONS));  // no CHMOD, no permission pass
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_TRUE(recorder_.Has(ReportKind::Done, DONE_TIDY));
    EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TIDY)) << recorder_.TextOf(ReportKind::Error, ERROR_TIDY);
    // After upload and tidy, the package folder holds exactly the application's files and nothing
    // from the work folder.
    EXPECT_EQ(ReadTree(ftp_.AccountFolder() + "/inst/pkg"), ExpectedTree());

    const std::string log = Log(*installer_);
    for (const char* line : {"Creating install directory ", "Creating work folder at ", "Upload Package\n",
                             "upload_as_archive: 0\n", "Average size: ", "Upload Package :: GZip Compression\n",
                             "Unable to set write permission on tmp directory.\n", "Starting tidy\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Checks that the account password was never written to the run log.
    EXPECT_EQ(log.find(ftp_.Password()), std::string::npos) << "the password reached the log";
    // "pub" was there already: only the missing level of the FTP folder is made.
    EXPECT_EQ(log.find("Directory creation failed"), std::string::npos) << log;
    const std::vector<std::string> commands = ftp_.Commands();
    // The MKD commands the server received show that only the missing level was created, exactly
    // once.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MKD pub/"), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MKD pub/inst/"), 1);
}

TEST_F(RemoteInstallTest, CancelDuringTheUploadEndsTheTaskWithoutDoneAndARetryCompletes)
{
    auto files = Application();
    // 200 extra files of 20000 bytes each make the upload long enough to be cancelled while it is
    // still running.
    for (int i = 0; i < 200; ++i) files["more/f" + std::to_string(i)] = std::string(20000, 'x');
    BuildAndOpen(files);
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0));
    ASSERT_TRUE(EngineTestAccess::StartUpload(*installer_));
    // More than five progress reports ensure the cancel lands during the transfer rather than
    // before it.
    ASSERT_TRUE(testsupport::WaitFor([&] { return recorder_.ProgressCount() > 5; }, std::chrono::seconds(30)));
    const auto before = std::chrono::steady_clock::now();
    installer_->CancelCurrent();
    // CancelCurrent must return within three seconds, and must leave no worker running.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u);
    EXPECT_FALSE(recorder_.Has(ReportKind::Done, DONE_UPLOAD));
    EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TOO_MANY_CONNECTIONS));

    // The retry goes through the same sequence and must produce the full tree, as if the cancel
    // had not happened.
    ASSERT_TRUE(UploadLikeTheProgressPage());
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    EXPECT_EQ(ReadTree(Package()), ExpectedTree());
}

// A pause that lands after the upload's last check point and before the pool has taken over
// pause and resume from the worker: the pool must get it, and the resume must reach it.
TEST_F(RemoteInstallTest, PauseJustBeforeThePoolTakesOverIsResumed)
{
    BuildAndOpen(Application());
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0));

    // The first half of PauseCurrent (asking for the pause) at exactly that moment; the second
    // half (waiting until the work is held) on this thread, as the page's thread would.
    std::promise<std::shared_ptr<CThreadGate>> asked;
    // Only the first registration answers the promise; a second set_value would throw
    // std::future_error.
    bool first = true;
    // Clears the static hook on every exit from the test, including a failed ASSERT, so later
    // tests run without it.
    struct HookReset {
        ~HookReset() { CPoolJob::before_registration_for_tests = nullptr; }
    } reset_hook;
    CPoolJob::before_registration_for_tests = [&](CInstallerThread& worker) {
        // Runs on the worker at the moment named above, and hands the gate from BeginPause to the
        // test thread.
        if (std::exchange(first, false)) asked.set_value(worker.BeginPause());
    };
    ASSERT_TRUE(EngineTestAccess::StartUpload(*installer_));
    std::future<std::shared_ptr<CThreadGate>> gate_asked = asked.get_future();
    ASSERT_EQ(gate_asked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::shared_ptr<CThreadGate> gate = gate_asked.get();
    // WaitUntilHeld blocks, so it runs on its own thread and the wait can be bounded to thirty
    // seconds.
    auto held = std::async(std::launch::async, [gate] { gate->WaitUntilHeld(); });
    EXPECT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the pause was never held";

    // The resume must reach the pool that took over, which the upload's done report proves.
    installer_->ResumeCurrent();
    const bool uploaded = recorder_.WaitFor([&] { return recorder_.Has(ReportKind::Done, DONE_UPLOAD); },
                                            std::chrono::seconds(20));
    // Whatever parked on the worker's own gate is let go, so that a failure still ends.
    if (!uploaded) gate->Resume();
    EXPECT_TRUE(uploaded) << "the resume did not reach the paused upload";
    EXPECT_TRUE(installer_->WaitUntilIdle(60000));
    // Joins the waiting thread before gate and the other locals go out of scope.
    held.wait();
    EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TOO_MANY_CONNECTIONS));
}

TEST_F(RemoteInstallTest, RemovalOfThePartialInstallationDeletesEverythingRecorded)
{
    BuildAndOpen(Application());
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(UploadLikeTheProgressPage());
    // Filled in by the completion callback; it stays false if the callback never runs.
    bool result = false;
    ASSERT_TRUE(RunTask([&] {
        return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { result = ok; });
    }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(recorder_.Has(ReportKind::Stage, STAGE_REMOVE_FTP));
    EXPECT_FALSE(std::filesystem::exists(Package())) << "left: " << ReadTree(Package()).size();
    // Every remote item recorded in the log was removed, so none are left listed.
    EXPECT_TRUE(installer_->Log().ItemsOf(kRemoteItem).empty());
}

TEST_F(RemoteInstallTest, RollbackRemovesTheFoldersMadeOnTheWayToTheInstallFolder)
{
    BuildAndOpen(Application());
    // "pub" is the account's own; "site" and "site/shop" are made by this run.
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/site/shop/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
    ASSERT_TRUE(UploadLikeTheProgressPage());
    bool result = false;
    ASSERT_TRUE(RunTask([&] {
        return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { result = ok; });
    }));
    EXPECT_TRUE(result);
    // Both folders this run made are removed, while the account's own folder stays.
    EXPECT_FALSE(std::filesystem::exists(ftp_.AccountFolder() + "/site")) << "left: " << ReadTree(ftp_.AccountFolder()).size();
    EXPECT_TRUE(std::filesystem::is_directory(ftp_.AccountFolder()));
    // The record of created folders is emptied together with the folders themselves.
    EXPECT_TRUE(EngineTestAccess::CreatedFolders(*installer_).Entries().empty());
}

TEST_F(RemoteInstallTest, FoldersMadeOnTheWayStayWhenSomethingElseWasPutIntoThem)
{
    BuildAndOpen(Application());
    UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/site/shop/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
    // Someone else's file in the outer folder since the test made it.
    testsupport::WriteFile(ftp_.AccountFolder() + "/site/other.html", "not ours");
    // No upload happens here: the server test alone made site and site/shop, and the removal works
    // only from that record.
    bool result = false;
    ASSERT_TRUE(RunTask([&] {
        return installer_->StartRemovePrevious(&recorder_, [&](bool ok) { result = ok; });
    }));
    EXPECT_TRUE(result) << "a folder that is not empty is kept, which is no failure";
    EXPECT_FALSE(std::filesystem::exists(ftp_.AccountFolder() + "/site/shop"));
    EXPECT_TRUE(std::filesystem::exists(ftp_.AccountFolder() + "/site/other.html"));
    // The outer folder is kept because it is not empty, and the log names it.
    EXPECT_NE(Log(*installer_).find("Kept (not empty) : pub/site\n"), std::string::npos);
}

TEST_F(RemoteInstallTest, NothingAnsweringAtThePortIsNamedAsTheCause)
{
    BuildAndOpen(Application());
    // A port of this machine that nothing listens on: taken from the system, then let go.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(fd);
    const int port = ntohs(address.sin_port);
    UseAccount(ftp_.User(), ftp_.Password(), port, "pub/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    // The failure text must name the cause and the exact port, not just report a generic error.
    EXPECT_EQ(recorder_.TextOf(ReportKind::TestFailed, 0),
              wxString::Format("Nothing answered at '127.0.0.1' on port %d.\nPlease check the server address and the "
                               "port, and whether the FTP server is running.",
                               port));
}

}  // namespace
