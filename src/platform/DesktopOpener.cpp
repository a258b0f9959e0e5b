#include "platform/DesktopOpener.h"

#include "platform/TextBytes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <wx/utils.h>

#include <string>
#include <thread>

extern char** environ;

namespace platform {

namespace {

wxString OpenerProgram()
{
    wxString program;
    if (wxGetEnv("TARNWICK_OPENER", &program) && !program.empty()) return program;
    return "xdg-open";
}

}  // namespace

bool OpenWithDesktop(const wxString& target) { return OpenWithDesktop(target, nullptr); }

bool OpenWithDesktop(const wxString& target, std::function<void(bool ok)> finished)
{
    // Web addresses and absolute paths never start with "-"; anything that does could only be
    // taken for an option of the opener.
    if (target.empty() || target.StartsWith("-")) return false;
    const std::string program = BytesFromText(OpenerProgram());
    const std::string argument = BytesFromText(target);
    // The target is one argument of its own; no shell ever sees it.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns quickly (it hands the target on); reap it off this thread so that no
    // zombie stays behind and no caller waits for the viewer.
    std::thread([pid, finished = std::move(finished)] {
        int status = 0;
        const bool reaped = waitpid(pid, &status, 0) == pid;
        if (finished) finished(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}

}  // namespace platform
