#pragma once
// The driver's start-up sequence: checks the command line, reads the installation executable's
// section table, creates the package description, the installer engine and the wizard, sets up
// translation, signals the waiting stub through its named semaphore and runs the wizard
// modally. Runs entirely on the main thread inside the application's start-up hook; every
// message box is modal and has no parent.
#include <wx/intl.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CInstaller;
class package_description;

class DriverStartup {
public:
    // The semaphore the stub waits on; tests pass their own name.
    static const char* const kStubSemaphore;

    explicit DriverStartup(std::string semaphore_name = kStubSemaphore);

    // Runs the whole sequence with args[0] = the driver program's path. locale receives the
    // locale the run uses; the caller keeps it alive (the application object owns it).
    // Returns the program's exit status: 0 when the wizard ended with Finish after an installation
    // (or a configuration) that did not fail, else 1 (cancelled, failed, or start-up refused).
    int Run(const std::vector<wxString>& args, std::unique_ptr<wxLocale>& locale);

    // Shows the configuration tool when the wizard ends with the request to configure
    // (ShowConfigurationTool unless a test sets another).
    using ConfigurationTool = std::function<void(CInstaller&, package_description&)>;
    void SetConfigurationTool(ConfigurationTool tool) { configuration_tool_ = std::move(tool); }

    static void ShowCorruptInstaller();
    // The configuration tool, modal and without a parent.
    static void ShowConfigurationTool(CInstaller& installer, package_description& description);

private:
    bool CheckExecutableArgument(const wxString& executable);
    int RunInstaller(const std::vector<wxString>& args, std::unique_ptr<wxLocale>& locale);
    void ReleaseStubSemaphore();
    void ShowAlreadyRunning(const wxString& executable, const wxString& driver_folder,
                            std::unique_ptr<wxLocale>& locale);

    std::string semaphore_name_;
    ConfigurationTool configuration_tool_;
};
