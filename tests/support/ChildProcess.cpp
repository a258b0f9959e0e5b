#include "support/ChildProcess.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "support/support.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

struct ProcessIds {
    pid_t pid, parent, session;
};

// Every process of the system with its parent and session, from /proc.
std::vector<ProcessIds> Processes()
{
    std::vector<ProcessIds> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long parent = 0, group = 0, session = 0;
        if (fields >> state >> parent >> group >> session)
            all.push_back({static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(parent), static_cast<pid_t>(session)});
    }
    return all;
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile)
{
    Stop();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return false;
    pid_ = pid;
    return true;
}

bool ChildProcess::Running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop()
{
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                               std::chrono::milliseconds(2000));
    if (!ended) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Session processes of the group that outlived their parent.
    kill(-pid_, SIGKILL);
    pid_ = -1;
}

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool WaitForListener(int port, std::chrono::milliseconds timeout, ChildProcess* server)
{
    return WaitFor(
        [&] {
            if (server && !server->Running()) return true;  // gave up: checked below
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port));
            const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            return connected;
        },
        timeout, std::chrono::milliseconds(20)) &&
           (!server || server->Running());
}

void ChildProcess::StopWithSessions()
{
    if (pid_ > 0) {
        const std::vector<ProcessIds> all = Processes();
        for (const ProcessIds& session : all) {
            if (session.parent != pid_) continue;
            for (const ProcessIds& member : all)
                if (member.session == session.pid && member.pid != pid_) kill(member.pid, SIGKILL);
            kill(session.pid, SIGKILL);
        }
    }
    Stop();
}

}  // namespace testsupport
