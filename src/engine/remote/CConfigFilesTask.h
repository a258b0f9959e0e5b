#pragma once
// Tasks 8 and 9: read the package's configuration files from the server (FTP) or the disk, and
// write the edited contents back with the package's permissions. Paths come from the package and
// are relative to the package folder; one that would leave it (absolute, "..") is refused.
// A refused FTP login is reported with its own code (243 reading, 242 saving) and no text, so
// the page can ask for the password again. Runs on the worker's thread.
#include "engine/base/EngineCodes.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <string>
#include <vector>

class CCurlClient;
class CInstaller;
class CTaskContext;
class CInstallerThread;

class CConfigFilesTask {
public:
    explicit CConfigFilesTask(CInstallerThread& worker);

    // Task 8. True when every file was read (the worker reports done 9).
    bool Read();
    // Task 9 without the deferred post-install script. True when every file was written.
    bool Save(const std::vector<wxString>& values);

    // The file's path below the package folder with "/" separators; false when it leaves it.
    static bool RelativePath(const wxString& configured, wxString* path);

private:
    bool PathOf(const wxString& configured, EngineError error_code, wxString* path);
    bool ReadFromServer(CCurlClient& client, const wxString& path, std::string* content);
    bool ReadFromDisk(const wxString& path, std::string* content);
    // 1 written, 0 failed (go on), -1 failed (stop).
    int SaveToServer(CCurlClient& client, const wxString& path, const wxString& mode, const std::string& content);
    int SaveToDisk(const wxString& path, const std::string& content);

    CTaskContext& context_;
    install_settings settings_;
    wxString base_;  // package folder name + "/", or nothing
};
