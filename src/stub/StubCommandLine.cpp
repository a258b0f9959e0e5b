/*
 * Parses the stub's command line, which takes at most one argument, and finds the path of the
 * running executable.
 */
#include "stub/StubCommandLine.h"

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace stub {

bool StubCommandLine::Parse(int argc, char** argv)
{
    // More than one argument is refused; with none, prefill_ stays empty and parsing succeeds.
    if (argc > 2) return false;
    if (argc == 2) {
        const std::string arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            help_ = true;
            return false;
        }
        if (arg.empty()) return false;
        prefill_ = arg;
    }
    return true;
}

const char* StubCommandLine::Usage()
{
    return "usage: INSTALLER [PREFILL-FILE]\n"
           "Starts the Tarnwick installer driver for the package in this file. PREFILL-FILE holds\n"
           "settings to pre-fill (ftp-host, ftp-user, ftp-dir, http-url, local-dir), one per line.\n";
}

std::string StubCommandLine::InstallationPath(const char* argv0)
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length; if it
    // fails, realpath resolves argv0, and if that fails too, argv0 is returned as given.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
    if (char* resolved = realpath(argv0, nullptr)) {
        std::string path = resolved;
        std::free(resolved);
        return path;
    }
    return argv0;
}

}  // namespace stub
