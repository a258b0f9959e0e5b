// tarnwick-install: installs the package of an installation executable without the wizard and
// without a display, from a settings file (see InstallOptions.h and UnattendedSettings.h).
// Exit status: 0 installed, 1 failed or stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT (after the
// tidy), 2 bad command line, 3 not supported yet; 128 + the number of a second stop signal.
#include "CUnattendedInstaller.h"
#include "ConsoleProgress.h"
#include "InstallOptions.h"
#include "PrivateDriverFolder.h"
#include "SecretInput.h"
#include "UnattendedSettings.h"

#include "engine/run/CInstaller.h"
#include "ftp/FTPSettings.h"
#include "ftp/FtpTlsPeer.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "state/RecordKey.h"
#include "translation/Translate.h"
#include "translation/localised_files.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int Fail(const wxString& text, int status = 1)
{
    std::fprintf(stderr, "tarnwick-install: %s\n", static_cast<const char*>(text.utf8_str()));
    return status;
}

bool ReadSettingsFile(const std::string& path, unattended_settings* settings, wxString* error)
{
    wxLogNull quiet;
    wxFFile file(wxString::FromUTF8(path.c_str()), "rb");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) {
        *error = "cannot read the settings file " + wxString::FromUTF8(path.c_str());
        return false;
    }
    return ParseUnattendedSettings(std::string(text.utf8_str()), settings, error);
}

// The passwords and the SSH key's passphrase stay in memory for the logins and requests; they are
// never logged or printed. A login by SSH key or agent asks for no password (one given in the
// environment is still offered to the server).
void ReadPasswords(engine_settings& settings)
{
    const bool key_login =
        settings.ftp_protocol == FtpProtocol::Sftp && (!settings.ssh_key_file.empty() || settings.ssh_agent);
    if (settings.remote && key_login) {
        const char* password = std::getenv("TARNWICK_FTP_PASSWORD");
        settings.ftp_password = password != nullptr ? wxString::FromUTF8(password) : wxString();
    } else if (settings.remote) {
        settings.ftp_password = ReadSecret("TARNWICK_FTP_PASSWORD", "FTP password: ");
    }
    if (settings.remote && !settings.ssh_key_file.empty())
        settings.ssh_passphrase = ReadSecret("TARNWICK_SSH_PASSPHRASE", "Passphrase of the SSH key: ");
    if (!settings.http_user.empty())
        settings.http_password = ReadSecret("TARNWICK_WEB_PASSWORD", "Web server password: ");
}

// The installation recorded for the settings' location is upgraded or repaired by this run.
bool BeginUpgrade(CInstaller& installer, InstallMode mode)
{
    const wxString key = RecordKey(installer.Settings());
    switch (mode) {
        case InstallMode::Upgrade:
            return installer.BeginUpgrade(key);
        case InstallMode::Repair:
            return installer.BeginRepair(key);
        case InstallMode::RollBack:
            return installer.BeginUpgradeRollBack(key);
        case InstallMode::Fresh:
            break;
    }
    return false;
}

int Install(const install_options& options)
{
    const wxString executable = wxString::FromUTF8(options.executable.c_str());
    if (!wxFileName::FileExists(executable))
        return Fail(wxString::Format("Installation file not found at:\n%s", executable));
    unattended_settings file_settings;
    wxString error;
    if (!options.settings_file.empty() && !ReadSettingsFile(options.settings_file, &file_settings, &error))
        return Fail(error, 2);

    section_table table;
    if (!ReadSectionTable(executable, table)) return Fail("This installer appears to be corrupt.");
    wxString driver_folder;
    if (!MakePrivateDriverFolder(executable, &driver_folder, &error)) return Fail(error);

    package_description description;
    CInstaller installer(description, table, driver_folder + "tarnwick-install", executable, "0", "0", "");
    if (!installer.PackageLoaded()) return Fail("This installer appears to be corrupt.");
    // No windows here: the toolkit's own catalog is not needed.
    std::unique_ptr<wxLocale> locale =
        SetUpLocale(installer.LocalisedFiles().DefaultLocale(), installer.LocalisedFiles().FilesFolder(),
                    wxLANGUAGE_DEFAULT, ToolkitCatalog::Skip);

    engine_settings settings = installer.Settings();
    if (!ApplyUnattendedSettings(file_settings, settings, &error)) return Fail(error);
    if (file_settings.Has("ftp-tls-ca-file")) {
        FtpTlsSettings tls = GetFtpTls();
        tls.ca_file = file_settings.Get("ftp-tls-ca-file");
        SetFtpTls(tls);
    }
    ReadPasswords(settings);
    installer.TakeUnattendedChoices(settings);
    if (options.mode != InstallMode::Fresh && !BeginUpgrade(installer, options.mode)) {
        return Fail(wxString::Format("No earlier installation of this package is recorded for %s: there is nothing to "
                                     "upgrade, repair or roll back. Install it without --upgrade, --repair or "
                                     "--roll-back first.",
                                     RecordLocation(installer.Settings())));
    }

    ConsoleProgress progress(isatty(STDOUT_FILENO) != 0);
    CUnattendedInstaller run(installer, options.yes, progress);
    return run.Run();
}

}  // namespace

int main(int argc, char** argv)
{
    install_options options;
    std::string error;
    if (!ParseInstallOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "tarnwick-install: %s\n%s", error.c_str(), InstallUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(InstallUsage(), stdout);
        return 0;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return Fail("cannot initialise the toolkit");
    InitCurlLibrary();
    const int status = Install(options);
    CleanupCurlLibrary();
    return status;
}
