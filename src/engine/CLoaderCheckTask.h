#pragma once
// Task 4: makes sure the Quorvex Loaders that encoded files need are on the server. Packages
// that need no web server or carry no encoded files, and servers that already have suitable
// Loaders, pass at once; fetching and installing Loaders comes with the web server support and
// is reported as error 5 until then. Runs on the worker's thread.
class CInstaller;
class CInstallerThread;

class CLoaderCheckTask {
public:
    explicit CLoaderCheckTask(CInstallerThread& worker);
    // True when the Loaders are in place; the worker then reports done 5.
    bool Run();

private:
    CInstaller& owner_;
};
