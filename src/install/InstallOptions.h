#pragma once
// The command line of tarnwick-install:
//   tarnwick-install [--settings FILE] [--yes] [--upgrade | --repair | --roll-back]
//                    INSTALLATION_EXECUTABLE
// Passwords are never taken from the command line (see SecretInput.h).
#include <string>
#include <vector>

// A fresh installation, or the upgrade or repair of the one recorded for the same location, or
// the roll-back of an upgrade of it that did not end.
enum class InstallMode { Fresh, Upgrade, Repair, RollBack };

struct install_options {
    std::string settings_file;  // empty: no settings file
    bool yes = false;           // Yes to the clash and settings-changed questions, OK to the Loader step's
    bool help = false;
    InstallMode mode = InstallMode::Fresh;
    std::string executable;
};

// False with *error set for an unknown option, a missing value or a missing executable.
bool ParseInstallOptions(const std::vector<std::string>& args, install_options* options, std::string* error);

// The usage text printed for --help and after an error.
const char* InstallUsage();
