/*
 * Turns tarnwick-install's arguments into install_options and provides the usage text.
 * ParseInstallOptions reads each argument in order and stops at the first problem, leaving the
 * reason in *error and returning false.
 */
#include "InstallOptions.h"

const char* InstallUsage()
{
    // The continuation lines are indented to the column where the option descriptions start.
    return "Usage: tarnwick-install [--settings FILE] [--yes] [--upgrade | --repair | --roll-back]\n"
           "                        INSTALLATION_EXECUTABLE\n"
           "\n"
           "Installs the package of INSTALLATION_EXECUTABLE without the wizard.\n"
           "  --settings FILE  lines of key and value (\"local-dir /var/www\" or \"local-dir=/var/www\"):\n"
           "                   install-type (local or remote), local-dir, package-folder,\n"
           "                   ftp-host, ftp-port, ftp-user, ftp-dir, http-url, web-user,\n"
           "                   ftp-tls (try, required or off; try when not given),\n"
           "                   ftp-tls-fingerprint (SHA-256 of a certificate to trust that does not\n"
           "                   verify), ftp-tls-ca-file (authorities to trust besides the system's),\n"
           "                   ftp-protocol (ftp or sftp; ftp when not given; the port defaults to\n"
           "                   21 and 22), and over sftp: sftp-host-key (SHA256:... fingerprint of\n"
           "                   a host key to trust that ~/.ssh/known_hosts does not list),\n"
           "                   ssh-key-file (a private key to log in with), ssh-agent (yes or no)\n"
           "  --yes            answer Yes when asked to install over files or to delete the files of\n"
           "                   an earlier installation (otherwise the answer is No), and OK (try again,\n"
           "                   at most 3 times a run) when the Loader step asks (otherwise Cancel);\n"
           "                   with --upgrade, Yes to replacing files changed since the installation\n"
           "  --upgrade        upgrade the installation recorded for this location to this package's\n"
           "                   version: only what differs is written, the user's changes stay\n"
           "  --repair         restore the files of the installation recorded for this location that\n"
           "                   are missing or damaged (configuration files stay as they are)\n"
           "  --roll-back      put the previous version back after an upgrade that did not end\n"
           "Passwords come from TARNWICK_FTP_PASSWORD and TARNWICK_WEB_PASSWORD, the SSH key's passphrase\n"
           "from TARNWICK_SSH_PASSPHRASE, or, on a terminal, from a prompt that does not echo.\n";
}

bool ParseInstallOptions(const std::vector<std::string>& args, install_options* options, std::string* error)
{
    // Options and the executable may come in any order, and --settings also consumes the argument
    // after it.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // --help only sets a flag and parsing continues, so a later bad argument still fails;
            // the end check then does not require an executable.
            options->help = true;
        } else if (arg == "--yes" || arg == "-y") {
            options->yes = true;
        } else if (arg == "--upgrade" || arg == "--repair" || arg == "--roll-back") {
            const InstallMode mode = arg == "--upgrade"  ? InstallMode::Upgrade
                                     : arg == "--repair" ? InstallMode::Repair
                                                         : InstallMode::RollBack;
            // Repeating the same mode is accepted, but two different ones are not: "--upgrade
            // --upgrade" passes, while "--upgrade --repair" fails.
            if (options->mode != InstallMode::Fresh && options->mode != mode) {
                *error = "--upgrade, --repair and --roll-back exclude each other";
                return false;
            }
            options->mode = mode;
        } else if (arg == "--settings") {
            // This catches "--settings" as the last argument, where no file name follows.
            if (i + 1 >= args.size()) {
                *error = "--settings needs a file";
                return false;
            }
            // The pre-increment consumes the value, so it is not read again as the executable; a
            // value that starts with '-' is still taken as the file.
            options->settings_file = args[++i];
        } else if (arg.rfind("--settings=", 0) == 0) {
            // rfind at position 0 is a prefix test, and 11 is the length of "--settings=". So
            // "--settings=a.conf" gives "a.conf", and a bare "--settings=" gives an empty name,
            // which means no settings file.
            options->settings_file = arg.substr(11);
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (options->executable.empty()) {
            // This is the first non-option argument. A lone "-" also ends up here, because the
            // option test above needs more than one character.
            options->executable = arg;
        } else {
            *error = "more than one installation executable given";
            // A second non-option argument is refused rather than ignored.
            return false;
        }
    }
    // The check comes after the loop because the executable may stand before or after the options;
    // with --help none is needed.
    if (!options->help && options->executable.empty()) {
        *error = "no installation executable given";
        return false;
    }
    return true;
}
