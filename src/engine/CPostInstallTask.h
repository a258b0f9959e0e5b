#pragma once
// Task 10 (and the end of task 9): requests the package's post-install script once. Packages
// without one, with an interactive one, or without a web server pass without a request;
// requesting the script comes with the web server support and is reported as error 5 until
// then. Runs on the worker's thread.
#include <wx/string.h>

class CInstaller;
class CInstallerThread;

class CPostInstallTask {
public:
    explicit CPostInstallTask(CInstallerThread& worker);
    // True when the script ran or needed no request; output receives the script's answer.
    bool Run(wxString& output);

private:
    CInstaller& owner_;
};
