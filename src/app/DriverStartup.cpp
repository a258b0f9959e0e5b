#include "app/DriverStartup.h"

#include "app/DriverPaths.h"
#include "config/CConfigurator.h"
#include "engine/run/CInstaller.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "platform/InstanceLock.h"
#include "platform/NamedSemaphore.h"
#include "translation/localised_files.h"
#include "gui/GuiText.h"
#include "wizard/MyWizard.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <filesystem>

const char* const DriverStartup::kStubSemaphore = "package_tarnwick_semaphore";

namespace {
const char kProductCaption[] = "Quorvex Package Tarnwick";

// The curl library lives from after the engine's start-up steps to the end of the run.
class CurlLibraryScope {
public:
    CurlLibraryScope() { InitCurlLibrary(); }
    ~CurlLibraryScope() { CleanupCurlLibrary(); }
};

// The same file reached by another path (a link, a relative name) is the same installation.
wxString CanonicalPath(const wxString& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path.fn_str().data(), error);
    return error ? path : wxString(canonical.c_str(), wxConvFile);
}
}  // namespace

DriverStartup::DriverStartup(std::string semaphore_name)
    : semaphore_name_(std::move(semaphore_name)), configuration_tool_(&DriverStartup::ShowConfigurationTool)
{
}

void DriverStartup::ShowConfigurationTool(CInstaller& installer, package_description& description)
{
    CConfigurator tool(nullptr, &installer, &description, CConfigurator::ID_CONFIGURATOR, Tr("Configurator"),
                       wxDefaultPosition, wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU);
    tool.ShowModal();
}

void DriverStartup::ReleaseStubSemaphore() { platform::ReleaseNamedSemaphore(semaphore_name_); }

void DriverStartup::ShowCorruptInstaller()
{
    wxMessageBox(Tr("This installer appears to be corrupt.\n\n") +
                     Tr("Please contact the provider of this product\nto obtain a new copy.\n"),
                 Tr("Setup"), wxOK | wxICON_EXCLAMATION);
}

int DriverStartup::Run(const std::vector<wxString>& args, std::unique_ptr<wxLocale>& locale)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (args.size() != 4 && args.size() != 6) {
        // The stub is not ours or is broken: it is not waiting, so the semaphore stays alone.
        wxMessageBox(Tr("Please specify the correct startup parameters, and retry."), Tr("Setup"),
                     wxOK | wxICON_EXCLAMATION);
        return 1;
    }
    SetDriverProgramPath(args[0]);
    if (!CheckExecutableArgument(args[1])) return 1;
    return RunInstaller(args, locale);
}

bool DriverStartup::CheckExecutableArgument(const wxString& executable)
{
    if (executable.empty()) {
        ReleaseStubSemaphore();
        wxMessageBox("Please specify the path of the installation executable on the command line.",
                     kProductCaption, wxOK | wxCENTRE);
        return false;
    }
    if (!wxFileName::FileExists(executable)) {
        ReleaseStubSemaphore();
        wxMessageBox(wxString::Format(Tr("Installation file not found at:\n%s"), executable), kProductCaption,
                     wxOK | wxCENTRE);
        return false;
    }
    return true;
}

void DriverStartup::ShowAlreadyRunning(const wxString& executable, const wxString& driver_folder,
                                       std::unique_ptr<wxLocale>& locale)
{
    // The running copy has written the package's catalogs into its files folder already.
    locale = SetUpLocale(wxString(), localised_files::PackageFilesFolder(driver_folder, executable));
    wxMessageBox(wxString::Format(Tr("An installation from this file is already running:\n%s\n\nPlease continue "
                                     "in its window, or wait until it has ended."),
                                  executable),
                 Tr("Setup"), wxOK | wxICON_INFORMATION);
}

int DriverStartup::RunInstaller(const std::vector<wxString>& args, std::unique_ptr<wxLocale>& locale)
{
    const wxString& driver_path = args[0];
    const wxString& executable = args[1];
    const wxString prefill = args.size() == 6 ? args[5] : wxString();
    const wxString driver_folder = DriverFolderWithSeparator(driver_path);

    // One wizard per installation executable: a second copy would share the driver folder and
    // the log of the first.
    platform::InstanceLock running(DriverFolderForward(driver_path), CanonicalPath(executable));
    if (running.Busy()) {
        ReleaseStubSemaphore();
        ShowAlreadyRunning(executable, driver_folder, locale);
        return 1;
    }

    section_table table;
    if (!ReadSectionTable(executable, table)) {
        ShowCorruptInstaller();
        ReleaseStubSemaphore();
        return 1;
    }
    package_description description;
    // Made before the engine so that it is cleaned up only after the engine has stopped its
    // workers; no thread exists yet either way.
    CurlLibraryScope curl;
    CInstaller installer(description, table, driver_path, executable, args[2], args[3], prefill);
    locale = SetUpLocale(description.default_locale(), installer.LocalisedFiles().FilesFolder());

    bool configure_afterwards = false;
    bool finished = false;
    {
        MyWizard wizard(nullptr, &installer, &description, driver_path, executable, &configure_afterwards,
                        locale.get(), MyWizard::ID_WIZARD, wxDefaultPosition);
        ReleaseStubSemaphore();
        // Finish after a failed installation still ends the wizard: the run has not installed.
        finished = wizard.Run() && !wizard.InstallationFailed();
    }
    installer.Log().Write("Wizard exited.\n");
    if (configure_afterwards && configuration_tool_) configuration_tool_(installer, description);
    return finished ? 0 : 1;
}
