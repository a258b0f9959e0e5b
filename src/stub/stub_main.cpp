// tarnwick-stub: the program at the front of every installation executable.
//
// Running an installation executable starts the driver with the command line it expects:
//   0 the driver's path, 1 this installation executable's path, 2 and 3 the stub's version and
//   build, and with a pre-fill file 4 an unread placeholder and 5 a private copy of that file.
// The driver comes from TARNWICK_DRIVER, from inside this file (unpacked once per user) or from
// beside this file (DriverLocator.h). The stub then waits on the named semaphore
// "package_tarnwick_semaphore" until the driver releases it or ends, waits for the driver to
// end and returns its exit status.
//
// Exit status: the driver's; 2 for a wrong command line; 3 without a display to show the wizard
// on (the line on stderr names tarnwick-install instead); 4 for a damaged or incomplete
// installation executable; 127 when no driver could be started.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/NoDisplay.h"
#include "stub/DriverLocator.h"
#include "stub/DriverProcess.h"
#include "stub/InstallationFile.h"
#include "stub/PrefillCopy.h"
#include "stub/StubCommandLine.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kDamaged = 4;
constexpr int kNoDriver = 127;

int Fail(int code, const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    stub::StubCommandLine command_line;
    if (!command_line.Parse(argc, argv)) {
        std::fputs(stub::StubCommandLine::Usage(), command_line.HelpAsked() ? stdout : stderr);
        return command_line.HelpAsked() ? 0 : kUsageError;
    }
    const std::string installation = stub::StubCommandLine::InstallationPath(argv[0]);

    std::string driver, error;
    if (!stub::InstallationFile::Check(installation, error)) return Fail(kDamaged, "Setup: " + error);
    if (!platform::DisplayNamed())
        return Fail(platform::kNoDisplayStatus, "Setup: " + platform::NoDisplayMessage(installation));
    if (!stub::DriverLocator::Locate(installation, driver, error)) return Fail(kNoDriver, "Setup: " + error);

    std::vector<std::string> arguments{driver, installation, TARNWICK_STUB_VERSION, TARNWICK_STUB_BUILD};
    stub::PrefillCopy prefill;
    if (!command_line.Prefill().empty()) {
        if (!prefill.Make(command_line.Prefill(), error)) return Fail(kUsageError, "Setup: " + error);
        arguments.push_back("-");
        arguments.push_back(prefill.Path());
    }
    const int status = stub::DriverProcess::Run(arguments, error);
    if (!error.empty()) std::fprintf(stderr, "Setup: %s\n", error.c_str());
    return status;
}
