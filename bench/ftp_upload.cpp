// tarnwick-ftp-upload: the engine's remote installation road up to the package upload, for
// bench/ftp-upload.sh. Opens the package like the driver does, runs the server test (task 2),
// then times task 0 driven by the installation sequence, as the progress page drives it
// (reporting the measured rate to the pool, halving the connections on error 240), and prints
// the upload's seconds.
//
//   TARNWICK_FTP_PASSWORD=... tarnwick-ftp-upload PACKAGE HOST PORT USER FTP_FOLDER
#include "engine/run/CBatchSequence.h"
#include "engine/run/CInstaller.h"
#include "engine/base/CTestListener.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "package/section_table.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The server test's outcome.
class ServerTest : public CTestListener {
public:
    void OnTestStage(int) override {}
    void OnTestResult(bool) override {}
    void OnTestFailed(int, int, const wxString& text) override
    {
        failed_ = true;
        std::fprintf(stderr, "server test failed: %s\n", static_cast<const char*>(text.utf8_str()));
    }
    void OnTestsPassed() override {}

    std::atomic<bool> failed_{false};
};

// Task 0 through the installation sequence, as the progress page drives it (the measured rate
// goes to the pool, error 240 halves the connections); true when the upload finished.
bool Upload(CInstaller& installer)
{
    CBatchSequence run(installer);
    SequenceOptions options;
    options.transfer_only = true;
    const bool uploaded = run.Run(options) == OUTCOME_INSTALLED;
    if (!uploaded) std::fprintf(stderr, "upload failed: %s\n", static_cast<const char*>(run.LastError().utf8_str()));
    return uploaded;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: TARNWICK_FTP_PASSWORD=... %s PACKAGE HOST PORT USER FTP_FOLDER\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk() || !InitCurlLibrary()) return 1;
    const wxString package = wxString::FromUTF8(argv[1]);
    section_table table;
    if (!ReadSectionTable(package, table)) return 1;
    package_description description;
    const wxString driver = wxFileName::CreateTempFileName("tarnwick-bench");
    wxRemoveFile(driver);
    wxFileName::Mkdir(driver + "/driver", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    int status = 1;
    {
        CInstaller installer(description, table, driver + "/driver/tarnwick-install", package, "1", "0", "");
        ServerTest test;
        installer.ChooseRemote(true);
        ftp_account account;
        account.host = wxString::FromUTF8(argv[2]);
        account.port = std::atoi(argv[3]);
        account.user = wxString::FromUTF8(argv[4]);
        const char* password = std::getenv("TARNWICK_FTP_PASSWORD");
        account.password = wxString::FromUTF8(password != nullptr ? password : "");
        account.folder = wxString::FromUTF8(argv[5]);
        installer.SetFtpAccount(account);
        installer.AcceptFilesInTarget();
        if (installer.StartServerTest(&test) && installer.WaitUntilIdle(120000) && !test.failed_) {
            const auto start = std::chrono::steady_clock::now();
            if (Upload(installer)) {
                std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                status = 0;
            }
        }
    }
    wxFileName::Rmdir(driver, wxPATH_RMDIR_RECURSIVE);
    CleanupCurlLibrary();
    return status;
}
