#pragma once
// Task 2 for a local installation: the package, work and tmp folders under the local folder
// and the ping and untar scripts in the work folder, written with ordinary file writes (never
// through a link that stands in the local folder). What it
// makes is remembered in the created-folder and created-file lists (work folder contents as
// temporary, for the tidy). Failures go to the test listener as a text; success ends with
// OnTestsPassed and OnTestResult(false) (a local installation has no web address to search).
// Runs on the worker's thread.
#include "engine/local/LocalDisk.h"
#include "platform/ConfinedFolder.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CTaskContext;
class CInstallerThread;
class CTestListener;
struct package_script;

class CLocalFolderSetup {
public:
    explicit CLocalFolderSetup(CInstallerThread& worker);
    void Run();

private:
    void RemoveStaleWorkFolders();
    bool MakeFolders();
    bool MakeFolder(const wxString& relative, bool temporary, const wxString& failure_text);
    bool WriteScript(const package_script& script, const wxString& failure_text, const wxString& log_text);
    void Fail(const wxString& text);

    CInstallerThread& worker_;
    CTaskContext& context_;
    CTestListener* listener_;
    install_settings settings_;
    wxString base_;  // the local folder with "/"
    platform::ConfinedFolder folder_;  // every write below base_, never through a link
};
