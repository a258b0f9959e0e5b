#include "stub/DriverProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/NamedSemaphore.h"

extern char** environ;

namespace stub {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);

int ExitStatus(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

bool Reap(pid_t pid, int options, int& status)
{
    for (;;) {
        const pid_t done = waitpid(pid, &status, options);
        if (done == pid) return true;
        if (done == 0) return false;        // still running (WNOHANG)
        if (errno != EINTR) {               // not our child any more: nothing to wait for
            status = 0;
            return true;
        }
    }
}

}  // namespace

std::string DriverProcess::SemaphoreName()
{
    const char* name = std::getenv("TARNWICK_STUB_SEMAPHORE");
    return name && *name ? name : "package_tarnwick_semaphore";
}

int DriverProcess::Run(const std::vector<std::string>& arguments, std::string& error)
{
    // Created before the driver starts, so that its release can never come too early.
    std::optional<platform::NamedSemaphore> semaphore = platform::NamedSemaphore::Create(SemaphoreName());
    if (!semaphore->IsOpen()) semaphore.reset();  // still run the driver; only wait for its end

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        error = "cannot start the driver " + arguments[0] + ": " + std::strerror(rc);
        return 127;
    }

    int status = 0;
    bool ended = false;
    while (!ended) {
        if (semaphore ? semaphore->Wait(kPoll) : (std::this_thread::sleep_for(kPoll), false)) break;
        ended = Reap(pid, WNOHANG, status);
    }
    semaphore.reset();  // released or no longer needed: free the name for the next installer
    if (!ended) Reap(pid, 0, status);
    return ExitStatus(status);
}

}  // namespace stub
