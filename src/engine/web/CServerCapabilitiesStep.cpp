/*
 * Gathers the web server's capabilities. RunSteps places the encoded test script and the setup
 * script in the work folder, then queries them over HTTP one command at a time, each under its own
 * reported stage, filling a copy of the context's capabilities. Only the two placements and the
 * version and uname queries can end the step. Every later query logs a failed request and carries
 * on with an empty answer. Run writes the copy back whether or not all steps ran, so values
 * gathered before a stop are kept, and fields never asked keep their earlier values.
 */
#include "engine/web/CServerCapabilitiesStep.h"

#include "engine/web/HelperRequests.h"
#include "platform/LogEscaping.h"

#include "engine/base/CInstallerThread.h"
#include "ftp/DefaultPermissions.h"
#include "engine/base/CTaskContext.h"
#include "engine/local/LocalDisk.h"
#include "platform/ConfinedFolder.h"
#include "engine/web/ScriptAnswer.h"
#include "engine/base/TaskReports.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
#include "engine/base/created_paths.h"
#include "log/install_log.h"

#include <wx/utils.h>

#include <cstdio>

// caps_ starts from the context's capabilities, which is where chmod_works comes from; that value
// is not asked here.
CServerCapabilitiesStep::CServerCapabilitiesStep(CInstallerThread& worker, const install_settings& settings)
    : worker_(worker), context_(worker.Context()), settings_(settings), caps_(worker.Context().Capabilities())
{
    BoundHelperRequests(client_, settings_, &worker_);
}

bool CServerCapabilitiesStep::Run()
{
    const bool complete = RunSteps();
    context_.SetCapabilities(caps_);
    return complete;
}

bool CServerCapabilitiesStep::RunSteps()
{
    const package_description& description = context_.Description();
    if (!PlaceScript(STAGE_CAPS_PLACE_ENCODED_SCRIPT, description.encoded_test_script())) return false;
    wxMilliSleep(100);
    if (!PlaceScript(STAGE_CAPS_PLACE_SETUP_SCRIPT, description.setup_script())) return false;
    wxMilliSleep(100);
    if (!QueryLoaderVersion() || !QueryUname()) return false;
    QueryPermissionsAndMachine();
    QuerySettings();
    QueryPhp();
    return true;
}

bool CServerCapabilitiesStep::PlaceScript(EngineStage stage, const package_script& script)
{
    ReportStageTo(context_, stage);
    // An empty script name is logged and ends the whole step with false.
    if (script.name.empty()) {
        context_.Log().Write(wxString("The package has no ") + (stage == STAGE_CAPS_PLACE_ENCODED_SCRIPT ? "encoded test" : "setup") +
                           " script: the server's capabilities are not asked.\n");
        return false;
    }
    const wxString path = settings_.work_dir + "/" + script.name;
    bool placed;
    // Remote installs upload by FTP to the login folder URL + work_dir + "/" + name; local ones
    // write into local_dir through ConfinedFolder. Either way, the file is then recorded as a
    // temporary created file.
    if (settings_.remote) {
        context_.Log().Write("Uploading encoded file to " + settings_.FtpDirUrl() + path + "\n");
        placed = client_.PutData(settings_.FtpLoginDirUrl() + path, script.content.data(), script.content.size(),
                                 true, false) == 0;
    } else {
        platform::TreeFailure failure;
        placed = platform::ConfinedFolder(localdisk::FolderWithSlash(settings_.local_dir))
                     .WriteFile(path, script.content, &failure);
    }
    if (!placed) {
        context_.Log().Write("Failed!\n");
        return false;
    }
    context_.CreatedFiles().Add(settings_, path, true);
    return true;
}

bool CServerCapabilitiesStep::QueryLoaderVersion()
{
    ReportStageTo(context_, STAGE_CAPS_ENCODED_SCRIPT_URL);
    const wxString url =
        settings_.WebUrl() + settings_.WorkDirPath(true) + "/" + context_.Description().encoded_test_script().name;
    const wxString logged = StripCredentials(url);
    context_.Log().Write("Encoded PHP script URL : " + logged + "\n");
    ReportStageTo(context_, STAGE_CAPS_LOADER_VERSION);
    std::string answer;
    if (client_.GetURL(url + "?cmd=version", answer, true) != 0) {
        context_.Log().Write("Error testing server caps - " + logged + "\n");
        return false;
    }
    // The version is asked of the encoded test script, not the setup script. An answer that does
    // not parse only means no Loaders are present, while a failed request ends the step.
    caps_.loaders_present = ParseVersion(answer, &caps_.loader_major, &caps_.loader_minor);
    if (caps_.loaders_present)
        context_.Log().Write("Loaders present - version " + LogAnswer(answer) + "\n");
    else
        context_.Log().Write("Loaders not present: response: \n\n" + LogAnswer(answer) + "\n\n");
    context_.Log().Write("Config script URL: " + StripCredentials(settings_.SetupScriptUrl()) + "\n");
    return true;
}

bool CServerCapabilitiesStep::QueryUname()
{
    ReportStageTo(context_, STAGE_CAPS_UNAME);
    std::string answer;
    const wxString url = CommandUrl("e");
    if (client_.GetURL(url, answer, true) != 0) {
        context_.Log().Write("Error testing server caps - " + StripCredentials(url) + "\n");
        return false;
    }
    // A served "404 Not Found" page counts as a missing setup script, even though the request
    // itself succeeded.
    if (answer.find("404 Not Found") != std::string::npos) {
        context_.Log().Write("PHP setup script not found on the remote server.\n" + StripCredentials(url) + "\n");
        return false;
    }
    // Keeps at most 1024 characters; os_name and machine are later cut out of this text.
    caps_.uname = AnswerText(answer).Left(1024);
    return true;
}

void CServerCapabilitiesStep::QueryPermissionsAndMachine()
{
    install_log& log = context_.Log();
    wxString file, folder;
    // Both modes must be non-zero. On failure only the file permission is cleared, and the folder
    // permission keeps its earlier value.
    if (ParseTestMode(Ask(STAGE_CAPS_TEST_MODE, "testmode", " testmode\n"), &file, &folder)) {
        caps_.file_permission = file;
        caps_.folder_permission = folder;
        SetDefaultPermissions(file, folder);
    } else {
        caps_.file_permission.clear();
    }
    log.Write("Uploaded file permission: " + EscapeForLog(caps_.file_permission) + "\n");
    log.Write("Uploaded folder permission: " + EscapeForLog(caps_.folder_permission) + "\n");

    const wxString e_m = AnswerText(Ask(STAGE_CAPS_MACHINE, "e-m", " uname-m\n"));
    // "Linux web1 5.15.0 x86_64" gives os_name "Linux".
    caps_.os_name = caps_.uname.BeforeFirst(' ').Left(10);
    caps_.machine = MachineOf(caps_.uname, e_m);
    log.Write("Server UNAME : " + EscapeForLog(caps_.uname) + "\n");
    log.Write("Server UNAME -m : " + EscapeForLog(e_m) + "\n");

    caps_.extension_folder = AnswerText(Ask(STAGE_CAPS_EXTENSION_FOLDER, "extensions-dir", " ext dir\n")).Left(255);
    log.Write(wxString::Format("PHP extensions folder: %s\n", EscapeForLog(caps_.extension_folder)));
}

void CServerCapabilitiesStep::QuerySettings()
{
    caps_.can_write = AskBool(STAGE_CAPS_CAN_WRITE, "can-write", " canwrite\n");
    // Without working chmod the can-append query is not sent, but its stage is still reported, so
    // the stage sequence is the same either way.
    if (caps_.chmod_works) {
        // The ping script is written to show whether an existing file can be appended to.
        client_.FTPSetPermission(settings_.FtpLoginDirUrl(), settings_.work_dir + "/" + settings_.ping_script_name,
                                 "666", false);
        caps_.can_append = AskBool(STAGE_CAPS_CAN_APPEND, "can-append", " can append\n");
    } else {
        ReportStageTo(context_, STAGE_CAPS_CAN_APPEND);
        caps_.can_append = false;
    }
    const std::string bad = Ask(STAGE_CAPS_BAD_EXTENSIONS, "get-bad-extensions", " bad extensions\n");
    // These are plain substring tests: any "dbg" or "ixed" anywhere in the answer sets the flag.
    caps_.debugger_extension = bad.find("dbg") != std::string::npos;
    caps_.ixed_extension = bad.find("ixed") != std::string::npos;
    context_.Log().Write(wxString::Format("Server caps id %i : %si\n", STAGE_CAPS_BAD_EXTENSIONS, LogAnswer(bad)));

    const std::string software = Ask(STAGE_CAPS_SERVER_SOFTWARE, "server-software", " server soft\n");
    // "Apache" is tested before "IIS". Any other answer, including an empty one from a failed
    // request, gives "Unknown".
    caps_.server_software = software.find("Apache") != std::string::npos ? "Apache"
                            : software.find("IIS") != std::string::npos  ? "IIS"
                                                                          : "Unknown";
    context_.Log().Write(wxString::Format("Server caps id %i : %s\n", STAGE_CAPS_SERVER_SOFTWARE, caps_.server_software));

    // Without Loaders the question is skipped but its stage is still reported; loaders_loaded then
    // keeps its earlier value.
    if (caps_.loaders_present)
        caps_.loaders_loaded = AskBool(STAGE_CAPS_LOADERS_LOADED, "loaders-loaded", " loaders loaded\n");
    else
        ReportStageTo(context_, STAGE_CAPS_LOADERS_LOADED);
    caps_.thread_safe = AskBool(STAGE_CAPS_THREAD_SAFE, "thread-safe", " ts\n");
    caps_.cgi = AskBool(STAGE_CAPS_CGI, "cgi", " CGI\n");
    caps_.debug = AskBool(STAGE_CAPS_DEBUG, "debug", " debug\n");
    caps_.dl = AskBool(STAGE_CAPS_DL, "test-dl", " dl\n");
    caps_.safe_mode = AskBool(STAGE_CAPS_SAFE_MODE, "safe-mode", " safemode\n");
    caps_.extension_folder_exists = AskBool(STAGE_CAPS_EXTENSION_FOLDER_EXISTS, "extension-dir-exists", " extdir exists\n");
    caps_.url_open = AskBool(STAGE_CAPS_URL_OPEN, "test-url-open", " url open\n");
}

void CServerCapabilitiesStep::QueryPhp()
{
    install_log& log = context_.Log();
    const std::string gzip = Ask(STAGE_CAPS_GZIP, "test-gzip", " gzip\n");
    caps_.gzip = IsTrueAnswer(gzip);
    // An answer over 10 characters is logged as an error text, yet it still goes through
    // IsTrueAnswer.
    if (gzip.size() > 10) log.Write("Error testing GZip support : response: \n\n" + LogAnswer(gzip) + "\n\n");
    LogBool(STAGE_CAPS_GZIP, caps_.gzip);
    caps_.unzip = Ask(STAGE_CAPS_UNZIP, "test-unzip", " unzip\n").find("UNZIP SUPPORTED") != std::string::npos;
    LogBool(STAGE_CAPS_UNZIP, caps_.unzip);
    const std::string version = Ask(STAGE_CAPS_PHP_VERSION, "php-version", " PHP version\n");
    caps_.php_version_text = AnswerText(version).Left(256);
    // The text is stored whether or not it parses; only the numbers depend on the parse.
    ParseVersion(version, &caps_.php_major, &caps_.php_minor, &caps_.php_patch);
    log.Write("Version of PHP installed on server : " + EscapeForLog(caps_.php_version_text) + "\n");
}

// A failed request is logged with failure_suffix appended and yields an empty string, which
// callers handle like any other answer.
std::string CServerCapabilitiesStep::Ask(EngineStage stage, const char* command, const char* failure_suffix)
{
    ReportStageTo(context_, stage);
    std::string answer;
    const wxString url = CommandUrl(command);
    if (client_.GetURL(url, answer, true) != 0) {
        context_.Log().Write("Error testing server caps - " + StripCredentials(url) + failure_suffix);
        return std::string();
    }
    return answer;
}

// Every yes/no query is logged as "Server caps id <stage> : 0" or ": 1".
bool CServerCapabilitiesStep::AskBool(EngineStage stage, const char* command, const char* failure_suffix)
{
    const bool value = IsTrueAnswer(Ask(stage, command, failure_suffix));
    LogBool(stage, value);
    return value;
}

void CServerCapabilitiesStep::LogBool(EngineStage stage, bool value)
{
    context_.Log().Write(wxString::Format("Server caps id %i : %i\n", stage, value ? 1 : 0));
}

wxString CServerCapabilitiesStep::CommandUrl(const char* command) const
{
    return settings_.SetupScriptUrl() + "?cmd=" + command;
}

bool CServerCapabilitiesStep::ParseTestMode(const std::string& answer, wxString* file, wxString* folder)
{
    int file_mode = 0, folder_mode = 0;
    // %i accepts decimal, octal with a leading 0 and hex, so "420:493" and "0644:0755" both give
    // "644" and "755". Masking with 0777 drops any bits above the permission bits.
    if (std::sscanf(answer.c_str(), "%i:%i", &file_mode, &folder_mode) != 2 || file_mode == 0 || folder_mode == 0)
        return false;
    *file = wxString::Format("%03o", file_mode & 0777);
    *folder = wxString::Format("%03o", folder_mode & 0777);
    return true;
}

wxString CServerCapabilitiesStep::MachineOf(const wxString& uname, const wxString& e_m_answer)
{
    if (!uname.StartsWith("Win")) {
        const int blank = uname.Find(' ', true);
        // Off Windows, the result is up to four characters after the last blank of uname: "Linux
        // web1 5.15.0 x86_64" gives "x86_". On Windows it is the e-m answer, cut to 10 characters.
        return blank == wxNOT_FOUND ? wxString() : uname.Mid(blank + 1, 4);
    }
    return e_m_answer.Left(10);
}
