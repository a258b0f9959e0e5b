/*
 * Reads and writes the package's configuration files, over FTP through a CCurlClient when
 * settings_.remote is set and from the local folder otherwise. Read and Save walk the
 * description's config_files by index and skip empty entries. Each path is confined by PathOf and
 * joined to base_, and the index ties each file to its slot in the context's ConfigFiles store. A
 * refused path or refused login stops the walk at once, while any other save failure is reported
 * and later files are still tried.
 */
#include "engine/remote/CConfigFilesTask.h"

#include "package/ArchiveEntryPath.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/local/LocalDisk.h"
#include "platform/ConfinedFolder.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "package/package_description.h"
#include "translation/Translate.h"
#include "engine/remote/ConfigContents.h"
#include "log/install_log.h"

#include <wx/file.h>
#include <wx/filefn.h>

#include <curl/curl.h>

CConfigFilesTask::CConfigFilesTask(CInstallerThread& worker)
    : context_(worker.Context()), settings_(worker.Context().Settings())
{
    // The trailing "/" lets base_ be put straight in front of a relative path: "app" and
    // "conf/db.php" give "app/conf/db.php". With no folder name, paths stay relative to the login
    // folder or local_dir.
    base_ = settings_.package_folder_name.empty() ? wxString() : settings_.package_folder_name + "/";
}

bool CConfigFilesTask::RelativePath(const wxString& configured, wxString* path)
{
    *path = configured;
    // Backslashes become "/" before the containment check, so "..\\x" is judged as "../x" and the
    // server only ever sees forward slashes.
    path->Replace("\\", "/");
    return IsContainedPath(*path);
}

bool CConfigFilesTask::PathOf(const wxString& configured, EngineError error_code, wxString* path)
{
    // The caller passes its own code (read or save), so a refused path is reported as a failure of
    // the task that met it.
    if (RelativePath(configured, path)) return true;
    context_.Log().Write("Refused configuration file path outside the package folder: " + configured + "\n");
    ReportErrorTo(context_, error_code,
                  wxString::Format(Translate("The configuration file path '%s'\nleaves the package folder."),
                                   configured),
                  false);
    return false;
}

bool CConfigFilesTask::Read()
{
    const std::vector<wxString> files = context_.Description().config_files();
    CCurlClient client;
    // The index advances over skipped entries too, so slot i in ConfigFiles always matches entry i
    // of the description.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].empty()) continue;
        wxString path;
        if (!PathOf(files[i], ERROR_READ_CONFIG, &path)) return false;
        std::string content;
        const bool read = settings_.remote ? ReadFromServer(client, base_ + path, &content)
                                           : ReadFromDisk(base_ + path, &content);
        // Both readers report their own failure before returning false, so nothing more is
        // reported here.
        if (!read) return false;
        context_.ConfigFiles().SetBytes(i, content);
    }
    return true;
}

bool CConfigFilesTask::ReadFromServer(CCurlClient& client, const wxString& path, std::string* content)
{
    const int result = client.GetURLWithProgress(settings_.FtpLoginDirUrl() + path, nullptr, *content, false);
    if (result == CURLE_OK) return true;
    if (result == CURLE_LOGIN_DENIED) {
        ReportErrorTo(context_, ERROR_PASSWORD_ON_READ, wxString(), false);
        return false;
    }
    wxString message =
        Translate("An error occurred while retrieving the configuration files:\n") + client.GetErrorText();
    // Once the download has failed, changing into the login folder and then into the package
    // folder tells a dead connection from a missing package folder. The more specific message
    // replaces the general one, which otherwise stands with the download's error text.
    if (client.FTPChDir(settings_.FtpLoginFolderUrl(), wxString(), false) != CURLE_OK)
        message = Translate("An error occurred while connecting to the FTP server:\n") + client.GetErrorText();
    else if (!settings_.package_folder_name.empty() &&
             client.FTPChDir(settings_.FtpLoginDirUrl(), settings_.package_folder_name, false) != CURLE_OK)
        message = wxString::Format(Translate("The package folder '%s'\ncould not be found on the FTP server.\n\n"
                                             "It may be necessary to reinstall the application."),
                                   settings_.package_folder_name);
    ReportErrorTo(context_, ERROR_READ_CONFIG, message, false);
    return false;
}

bool CConfigFilesTask::ReadFromDisk(const wxString& path, std::string* content)
{
    const wxString full = localdisk::FolderWithSlash(settings_.local_dir) + path;
    if (!wxFileExists(full)) {
        ReportErrorTo(context_, ERROR_READ_CONFIG, Translate("Configuration file not found at:\n") + full, false);
        return false;
    }
    wxFile file;
    if (!file.Open(full, wxFile::read)) {
        ReportErrorTo(context_, ERROR_READ_CONFIG, Translate("Unable to open configuration file at:\n") + full, false);
        return false;
    }
    char buffer[8192];
    // Appends 8 KiB chunks until Read returns zero or less.
    for (ssize_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) content->append(buffer, got);
    return true;
}

bool CConfigFilesTask::Save(const std::vector<wxString>& values)
{
    const std::vector<wxString> files = context_.Description().config_files();
    const std::vector<wxString> modes = context_.Description().config_file_modes();
    CCurlClient client;
    bool all_written = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].empty()) continue;
        wxString path;
        if (!PathOf(files[i], ERROR_SAVE_CONFIG, &path)) return false;
        // When values is shorter than files, the missing entries are taken as empty values.
        const wxString value = i < values.size() ? values[i] : wxString();
        // A file left as it was keeps its bytes (encoding included); an edited one is written in UTF-8.
        const std::string content = context_.ConfigFiles().BytesToWrite(i, value);
        // Modes are used only when their list pairs one to one with the files; otherwise no
        // permission is set.
        const wxString mode = modes.size() == files.size() ? modes[i] : wxString();
        const int written = settings_.remote ? SaveToServer(client, base_ + path, mode, content)
                                             : SaveToDisk(base_ + path, content);
        if (written < 0) return false;
        // A file that failed with 0 keeps its old stored bytes, because SetBytes runs only after a
        // successful write. The loop still goes on, and Save returns false at the end.
        if (written == 0) all_written = false;
        else context_.ConfigFiles().SetBytes(i, content);
    }
    return all_written;
}

int CConfigFilesTask::SaveToServer(CCurlClient& client, const wxString& path, const wxString& mode,
                                   const std::string& content)
{
    const int result = client.PutData(settings_.FtpLoginDirUrl() + path, content.data(), content.size(), true, false);
    if (result == CURLE_OK) {
        // The permission call's result is ignored, so the file counts as written even if setting
        // the mode fails.
        if (!mode.empty()) client.FTPSetPermission(settings_.FtpLoginDirUrl(), path, mode, false);
        return 1;
    }
    if (result == CURLE_LOGIN_DENIED) {
        ReportErrorTo(context_, ERROR_PASSWORD_ON_SAVE, wxString(), false);
        return -1;
    }
    ReportErrorTo(context_, ERROR_SAVE_CONFIG, Translate("There was an error saving the configuration files:\n") + client.GetErrorText(),
                  false);
    return 0;
}

int CConfigFilesTask::SaveToDisk(const wxString& path, const std::string& content)
{
    const wxString folder = localdisk::FolderWithSlash(settings_.local_dir);
    wxFile file;
    platform::TreeFailure failure;
    // Replaced, not opened where it stands: a link at its name or on its way is not written through.
    if (!platform::ConfinedFolder(folder).CreateFile(path, &file, &failure)) {
        wxString text = Translate("Unable to open configuration file for writing at:\n") + folder + path;
        if (!failure.link.empty()) text += "\n" + localdisk::FailureText(failure);
        ReportErrorTo(context_, ERROR_SAVE_CONFIG, text, false);
        return -1;
    }
    // A short write returns 0: the file counts as not written, but Save still goes on to the next
    // one.
    return file.Write(content.data(), content.size()) == content.size() ? 1 : 0;
}
