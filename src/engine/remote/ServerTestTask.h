#pragma once
// Task 2 for an FTP installation: finds out what the account may do and prepares the server.
// In order: the connection, the clash test (is the install target in use?), the install
// directory and the package, work and tmp folders, an upload test that falls back between
// passive and active mode, the overwrite, delete and folder removal tests, the CHMOD test (with
// or without quotes round the path), the mode test folder and the ping and untar scripts; then
// the web address search. Results go into the server capabilities record, the progress flags
// and the created-folder and created-file lists (work folder contents as temporary); each stage
// and the outcome go to the test listener. A cancel ends the task without a report.
// Runs on the worker's thread, on one client whose kept handle holds one control connection.
#include "engine/base/EngineCodes.h"
#include "ftp/server_capabilities.h"
#include "ftp/CurlClient.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CTaskContext;
class CConnectionFallback;
class CInstallerThread;
class CTestListener;
struct package_script;

class CServerTestTask {
public:
    explicit CServerTestTask(CInstallerThread& worker);
    ~CServerTestTask();
    void Run();

    void RemoveStaleWorkFolders();
    // The whole capability test (step 1 of the task); on failure *failure names the part that
    // failed and its cause, for OnServerTestFailed.
    struct Failure {
        ServerTestFailure kind = TEST_FAILURE_WORDED;
        wxString cause;
    };
    bool CapabilityTest(Failure* failure);
    // The package, work and tmp folders and the CHMOD test; on failure the two texts to log.
    bool CreateFolders(wxString* error_text, wxString* response);
    // Removes the tmp folder made by this run's folder step (also used by the tidy).
    bool RemoveTmpFolder();

private:
    bool Connect(Failure* failure);
    bool ConnectSftp(Failure* failure);
    bool IsSftp() const;
    int Contact(const CConnectionFallback& fallback, const std::function<int(CCurlClient&)>& probe);
    wxString FailureCause() const;
    bool FindClash();
    bool ListBaseFolder(std::string* listing);
    void MakeInstallDirectory();
    bool MakeFolder(const wxString& path, bool temporary, wxString* error_text, wxString* response);
    void TestChmod();
    bool TestUpload(Failure* failure);
    bool TestDelete(Failure* failure);
    void RemoveOldHtaccess();
    void MakeModeTestFolder();
    bool PlaceScript(const package_script& script, const char* role);
    int PutScript(const package_script& script, bool with_retry);
    // Why the package's script cannot be placed ("" when it can): it has none, or its name is no
    // plain file name. role names the script in the message ("ping", "untar").
    static wxString ScriptProblem(const package_script& script, const char* role);
    void StoreCapabilities();
    void Stage(int code);
    void Log(const wxString& text);
    void Failed(const Failure& failure);

    wxString BaseURL() const { return settings_.FtpLoginDirUrl(); }
    wxString RootURL() const;
    wxString TmpFolder() const { return settings_.work_dir + "/tmp"; }
    wxString ScriptPath(const package_script& script) const;

    CInstallerThread& worker_;
    CTaskContext& context_;
    CTestListener* listener_;
    install_settings settings_;
    server_capabilities caps_;
    CCurlClient client_;
};
