#include "support/InstallProgram.h"

#include "support/support.h"

namespace testsupport {

InstallRun RunInstallProgram(const std::string& sandbox, const std::string& settings, const std::string& package,
                             const std::string& options, const std::string& environment)
{
    WriteFile(sandbox + "/settings", settings);
    const std::string home = sandbox + "/home";
    const std::string command = "HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_CONFIG_HOME='" + home +
                                "/config' TARNWICK_FTP_PASSWORD=secret-word " + environment + " '" +
                                ProgramPath("tarnwick-install") + "' " + options + " --settings '" + sandbox +
                                "/settings' '" + package + "' </dev/null >'" + sandbox + "/out' 2>'" + sandbox +
                                "/err'";
    InstallRun run;
    run.status = RunCommand(command);
    run.out = ReadFile(sandbox + "/out");
    run.err = ReadFile(sandbox + "/err");
    return run;
}

}  // namespace testsupport
