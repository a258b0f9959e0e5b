// FTP details changed after an installation went to a server: the removal that the FTP account
// page starts before the new details are tested (CServerTestStep) takes the application's files
// from the OLD account's server, reports its end and logs it; what it cannot reach stays
// recorded for a later removal, and the files of the present account and folder stay. Two real vsftpd servers on loopback, the old and the new one.
#include "RemoteFixture.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CServerTestStep.h"
#include "engine/base/EngineCodes.h"
#include "ftp/FTPSettings.h"
#include "log/install_log.h"
#include "support/FtpDaemon.h"
#include "support/EngineTestAccess.h"

#include <wx/event.h>

#include <filesystem>

using namespace remotetest;
using testsupport::FtpDaemon;

namespace {

class ChangedDetailsTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        InstallOnTheOldServer();
        if (HasFatalFailure()) return;
        // The user types the new server's details.
        UseAccount(new_.User(), new_.Password(), new_.Port(), "pub/");
    }

    void InstallOnTheOldServer()
    {
        ASSERT_TRUE(old_.Start(InSandbox("old"))) << old_.Error();
        ASSERT_TRUE(new_.Start(InSandbox("new"))) << new_.Error();
        SetActiveMode(false);
        BuildAndOpen({{"index.php", "<?php echo 1;"}, {"lib/a.php", "<?php $a = 1;"}, {"lib/b/c.txt", "c"}});
        UseAccount(old_.User(), old_.Password(), old_.Port(), "pub/");
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
        ASSERT_TRUE(UploadLikeTheProgressPage());
        ASSERT_TRUE(std::filesystem::exists(old_.AccountFolder() + "/pkg/lib/a.php"));
        ASSERT_FALSE(installer_->Log().ItemsOf(kRemoteItem).empty());
    }

    // Starts the removal as the page does and handles its reports until its end came (bounded):
    // the RemovalResult it reported, or -1 when none came.
    int RemoveWhatTheOldDetailsLeft()
    {
        wxEvtHandler handler;
        CEngineEventPoster poster(&handler);
        CServerTestStep step(*installer_);
        int result = -1;
        handler.Bind(EVT_ENGINE_REPORT, [&](CEngineEvent& event) {
            if (event.GetId() != ENGINE_EVENT_DONE || event.code != DONE_PREVIOUS_REMOVED) return;
            step.RemovalEnded(event);
            result = event.extra;
        });
        if (!step.StartRemoval(poster)) return result;
        uint64_t seen = 0;
        for (int wait = 0; wait < 120 && result < 0; ++wait) {
            poster.WaitForPostAfter(seen, 1000);
            seen = poster.Posted();
            handler.ProcessPendingEvents();
        }
        EXPECT_TRUE(installer_->WaitUntilIdle(60000));
        return result;
    }

    FtpDaemon old_;
    FtpDaemon new_;
};

TEST_F(ChangedDetailsTest, TheOldAccountsFilesLeaveTheOldServer)
{
    EXPECT_EQ(RemoveWhatTheOldDetailsLeft(), REMOVAL_COMPLETE);
    EXPECT_FALSE(std::filesystem::exists(old_.AccountFolder() + "/pkg")) << "left: " << ReadTree(old_.AccountFolder()).size();
    EXPECT_TRUE(ReadTree(new_.AccountFolder()).empty()) << "nothing is taken from the new server";
    EXPECT_TRUE(installer_->Log().ItemsOf(kRemoteItem).empty());
    EXPECT_NE(Log(*installer_).find("What earlier FTP details left was removed.\n"), std::string::npos);
}

TEST_F(ChangedDetailsTest, WhatTheOldServerCannotTakeStaysRecorded)
{
    const size_t recorded = installer_->Log().ItemsOf(kRemoteItem).size();
    old_.Stop();
    RemoveWhatTheOldDetailsLeft();
    EXPECT_TRUE(std::filesystem::exists(old_.AccountFolder() + "/pkg/lib/a.php"));
    EXPECT_EQ(installer_->Log().ItemsOf(kRemoteItem).size(), recorded) << "forgotten while still on the old server";
    EXPECT_NE(Log(*installer_).find("Not everything earlier FTP details left could be removed; it stays recorded.\n"),
              std::string::npos);
}

// Only the password typed again (as when an installation is continued): the files on the same
// account and folder are the installation that goes on: they stay, and stay recorded.
TEST_F(ChangedDetailsTest, FilesOfThePresentAccountAndFolderStay)
{
    new_.Stop();
    UseAccount(old_.User(), old_.Password(), old_.Port(), "pub/");
    EngineTestAccess::Settings(*installer_).ftp_password = "typed-again";
    const size_t recorded = installer_->Log().ItemsOf(kRemoteItem).size();
    EXPECT_EQ(RemoveWhatTheOldDetailsLeft(), REMOVAL_COMPLETE);
    EXPECT_TRUE(std::filesystem::exists(old_.AccountFolder() + "/pkg/lib/a.php"));
    EXPECT_EQ(installer_->Log().ItemsOf(kRemoteItem).size(), recorded);
    EXPECT_NE(Log(*installer_).find("What earlier FTP details left was removed.\n"), std::string::npos);
}

}  // namespace
