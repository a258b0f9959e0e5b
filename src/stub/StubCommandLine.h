#pragma once
// What the installation executable was started with: an optional pre-fill file of settings
// ("installer.run [PREFILL]"), and its own path, which becomes the driver's argument 1.
#include <string>

namespace stub {

class StubCommandLine {
public:
    // False for anything but zero or one argument, or for --help (usage() then says how).
    bool Parse(int argc, char** argv);
    const std::string& Prefill() const { return prefill_; }
    bool HelpAsked() const { return help_; }
    static const char* Usage();

    // Absolute path of the running installation executable: the kernel's link to the program,
    // else argv[0] made absolute.
    static std::string InstallationPath(const char* argv0);

private:
    std::string prefill_;
    bool help_ = false;
};

}  // namespace stub
