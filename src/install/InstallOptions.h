#pragma once
// The command line of tarnwick-install:
//   tarnwick-install [--settings FILE] [--yes] INSTALLATION_EXECUTABLE
// Passwords are never taken from the command line (see SecretInput.h).
#include <string>
#include <vector>

struct install_options {
    std::string settings_file;  // empty: no settings file
    bool yes = false;           // Yes to the clash and settings-changed questions, OK to the Loader step's
    bool help = false;
    std::string executable;
};

// False with *error set for an unknown option, a missing value or a missing executable.
bool ParseInstallOptions(const std::vector<std::string>& args, install_options* options, std::string* error);

// The usage text printed for --help and after an error.
const char* InstallUsage();
