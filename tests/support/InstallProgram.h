#pragma once
// tarnwick-install run as a child process the way a user runs it: a settings file, the
// installation executable, options, with a private home (records, driver folder) below the
// test's sandbox and the passwords in the environment.
//
//   const auto run = testsupport::RunInstallProgram(Sandbox(), "local-dir /srv/www\n", package);
//   EXPECT_EQ(run.status, 0) << run.err;
#include <sys/types.h>

#include <string>

namespace testsupport {

struct InstallRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// environment: extra "NAME=value" words put before the command (values quoted by the caller).
// The FTP password is "secret-word" unless the environment gives TARNWICK_FTP_PASSWORD.
InstallRun RunInstallProgram(const std::string& sandbox, const std::string& settings, const std::string& package,
                             const std::string& options = "--yes", const std::string& environment = "");

// What runs in the sandbox left in their private home: every log (one folder above the private
// driver folder), and the installation record of the sample package.
std::string InstallProgramLogs(const std::string& sandbox);
std::string InstallProgramRecord(const std::string& sandbox);

// The process id of the running tarnwick-install whose command line names settings_file (the
// settings file of one test's run); -1 when none runs.
pid_t InstallProgramPid(const std::string& settings_file);

}  // namespace testsupport
