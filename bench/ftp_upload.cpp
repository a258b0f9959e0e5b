// tarnwick-ftp-upload: the engine's remote installation road up to the package upload, for
// bench/ftp-upload.sh. Opens the package like the driver does, runs the server test (task 2),
// then times task 0 exactly as the progress page drives it (reporting the measured rate to the
// pool, halving the connections on error 240) and prints the upload's seconds.
//
//   TARNWICK_FTP_PASSWORD=... tarnwick-ftp-upload PACKAGE HOST PORT USER FTP_FOLDER
#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CTestListener.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "package/section_table.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

class Reports : public CEngineListener, public CTestListener {
public:
    void ReportStage(int) override {}
    void ReportProgress(int code, int64_t, int64_t, int64_t, int64_t, int64_t rate_bytes, const wxString&, int,
                        int) override
    {
        if (code == 1) rate_bytes_ = rate_bytes;
    }
    void ReportDone(int code, const wxString&) override { done_ = code; }
    void ReportError(int code, const wxString& text, bool, bool, int) override
    {
        error_ = code;
        std::fprintf(stderr, "error %d: %s\n", code, static_cast<const char*>(text.utf8_str()));
    }
    void OnTestStage(int) override {}
    void OnTestResult(bool) override {}
    void OnTestFailed(int, int, const wxString& text) override
    {
        failed_ = true;
        std::fprintf(stderr, "server test failed: %s\n", static_cast<const char*>(text.utf8_str()));
    }
    void OnTestsPassed() override {}

    std::atomic<int64_t> rate_bytes_{0};
    std::atomic<int> done_{0};
    std::atomic<int> error_{0};
    std::atomic<bool> failed_{false};
};

// One run of task 0 as the progress page drives it; true when done 1 came.
bool Upload(CInstaller& installer, Reports& reports)
{
    for (;;) {
        reports.error_ = 0;
        const auto start = std::chrono::steady_clock::now();
        if (!installer.StartUpload()) return false;
        while (installer.RunningWorkers() > 0 && reports.error_ == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed > 5) installer.ReportTransferRate(static_cast<int>(reports.rate_bytes_ / elapsed / 1024));
        }
        if (reports.error_ != 240) {
            installer.WaitUntilIdle(60000);
            return reports.done_ == 1;
        }
        installer.ResumeCurrent();
        installer.CancelCurrent();
        if (installer.Connections() < 2) return false;
        installer.SetConnections(installer.Connections() / 2);
    }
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
        Reports reports;
        installer.SetListener(&reports);
        engine_settings& settings = installer.Settings();
        settings.remote = true;
        settings.ftp_host = wxString::FromUTF8(argv[2]);
        settings.ftp_port = std::atoi(argv[3]);
        settings.ftp_user = wxString::FromUTF8(argv[4]);
        const char* password = std::getenv("TARNWICK_FTP_PASSWORD");
        settings.ftp_password = wxString::FromUTF8(password != nullptr ? password : "");
        settings.ftp_dir = wxString::FromUTF8(argv[5]);
        installer.Progress().clash_accepted = true;
        if (installer.StartServerTest(&reports) && installer.WaitUntilIdle(120000) && !reports.failed_) {
            const auto start = std::chrono::steady_clock::now();
            if (Upload(installer, reports)) {
                std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                status = 0;
            }
        }
        installer.SetListener(nullptr);
    }
    wxFileName::Rmdir(driver, wxPATH_RMDIR_RECURSIVE);
    CleanupCurlLibrary();
    return status;
}
