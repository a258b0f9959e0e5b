// A remote installation of a real PHP application of several thousand files (WordPress as Debian
// ships it, unpacked by scripts/test.sh into the folder TARNWICK_REAL_APP names) onto vsftpd:
// every file arrives byte for byte and the tidy leaves nothing but the application.
#include "RemoteFixture.h"

#include "ftp/FTPSettings.h"
#include "support/FtpDaemon.h"

#include <wx/utils.h>

#include <filesystem>

using namespace remotetest;

namespace {

class RealApplicationTest : public RemoteTest {};

TEST_F(RealApplicationTest, SeveralThousandFilesArriveByteForByte)
{
    wxString folder;
    if (!wxGetEnv("TARNWICK_REAL_APP", &folder) || !std::filesystem::is_directory(folder.ToStdString() + "/app"))
        GTEST_SKIP() << "TARNWICK_REAL_APP does not name an unpacked application (scripts/test.sh prepares it)";
    const std::string app = folder.ToStdString() + "/app";
    const std::string top = std::filesystem::directory_iterator(app)->path().filename().string();

    testsupport::FtpDaemon ftp;
    ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
    SetActiveMode(false);
    PackAndOpen(app);
    UseAccount(ftp.User(), ftp.Password(), ftp.Port(), "pub/");
    ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
    ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0)) << recorder_.TextOf(ReportKind::TestFailed, 0);
    ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
    ASSERT_TRUE(RunTask([&] { return installer_->StartTidy(); }));
    EXPECT_FALSE(recorder_.Has(ReportKind::Error, ERROR_TIDY)) << recorder_.TextOf(ReportKind::Error, ERROR_TIDY);

    const auto expected = ReadTree(app + "/" + top);
    ASSERT_GT(expected.size(), 2000u);
    const auto installed = ReadTree(ftp.AccountFolder() + "/pkg");
    EXPECT_EQ(installed.size(), expected.size());
    EXPECT_TRUE(installed == expected) << "the installed tree differs from the application";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ftp.AccountFolder()), {}), 1)
        << "something besides the package folder is left";
}

}  // namespace
