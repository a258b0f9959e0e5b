/*
 * Runs tarnwick-install as a shell command inside a test sandbox and collects what it leaves
 * behind. RunInstallProgram writes the settings file, sends the program's output to files under
 * the sandbox and reads them back. The log, record and process-id helpers read the private home
 * that the run set up through HOME and the XDG variables, so they find something only after a run
 * in the same sandbox.
 */
#include "support/InstallProgram.h"

#include "support/support.h"

#include <filesystem>

namespace testsupport {

InstallRun RunInstallProgram(const std::string& sandbox, const std::string& settings, const std::string& package,
                             const std::string& options, const std::string& environment)
{
    // The settings go to a fixed path that the command passes with --settings, so each call
    // overwrites the previous settings of that sandbox.
    WriteFile(sandbox + "/settings", settings);
    const std::string home = sandbox + "/home";
    // The caller's environment words come after TARNWICK_FTP_PASSWORD, so a later assignment of
    // the same name on the shell line wins. Standard input comes from /dev/null, so the program
    // cannot wait on a terminal.
    const std::string command = "HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                                "/config' TARNWICK_FTP_PASSWORD=secret-word " + environment + " '" +
                                ProgramPath("tarnwick-install") + "' " + options + " --settings '" + sandbox +
                                "/settings' '" + package + "' </dev/null >'" + sandbox + "/out' 2>'" + sandbox +
                                "/err'";
    InstallRun run;
    // status is whatever RunCommand returns for the whole shell line; out and err are read only
    // after it returns.
    run.status = RunCommand(command);
    run.out = ReadFile(sandbox + "/out");
    run.err = ReadFile(sandbox + "/err");
    return run;
}

std::string InstallProgramLogs(const std::string& sandbox)
{
    namespace fs = std::filesystem;
    std::string text;
    const std::string folder = sandbox + "/home/data/tarnwick/install";
    if (!fs::exists(folder)) return text;
    // Only files whose names start with the prefix are joined, in the order the directory iterator
    // yields them, which is unsorted.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("QuorvexInstallerLog_", 0) == 0) text += ReadFile(entry.path().string());
    return text;
}

std::string InstallProgramRecord(const std::string& sandbox)
{
    return ReadFile(sandbox + "/home/config/Quorvex/Package Tarnwick.conf");
}

pid_t InstallProgramPid(const std::string& settings_file)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        // cmdline holds the arguments separated by NUL bytes. The prefix match therefore checks
        // the first argument, and find looks for the settings path anywhere; the first matching
        // process wins.
        if (cmdline.rfind(ProgramPath("tarnwick-install"), 0) == 0 && cmdline.find(settings_file) != std::string::npos)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    return -1;
}

}  // namespace testsupport
