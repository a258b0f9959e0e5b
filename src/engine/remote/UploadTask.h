#pragma once
// Task 0 for an FTP installation: puts the application's files on the server, file by file, over
// several FTP connections at once (CFTPThreadPool), after the server has unpacked the archive
// where archive mode is chosen and proved safe (CArchiveUpload: then only what the check did not
// confirm goes file by file), straight from the archive section of the
// installation executable, and then, when the server allows SITE CHMOD, sets their permissions
// with a second pass of the pool. Files recorded as uploaded by an earlier run are skipped, so a
// retry continues where the last run stopped. Upload errors are reported by the pool (240, 241);
// an archive that cannot be opened is error 0; a cancel ends the task without a report.
// Runs on the worker's thread.
#include "ftp/FTPWorkItem.h"
#include "state/install_settings.h"

#include <memory>
#include <vector>

class archive;
class CInstaller;
class CTaskContext;
class CInstallerThread;

class CUploadTask {
public:
    explicit CUploadTask(CInstallerThread& worker);
    // True when the files are on the server (and their permissions set where possible); the
    // worker then reports done 1.
    bool Run();

private:
    void LogFigures();
    void ForgetOtherSettings();
    std::unique_ptr<archive> OpenArchive();
    bool Upload();
    bool SetPermissions();
    void Fail(const wxString& text);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    std::vector<FTPWorkItem> work_list_;
};
