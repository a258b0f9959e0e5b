#pragma once
// A server process started by a test: its own process group, so that Stop ends the server and
// every session process it forked, and nothing else. Output goes to a file.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a full path) with its standard output and error appended to outputFile
    // ("" for /dev/null). False when it cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile = "");
    bool Running();
    // SIGTERM to the process group, SIGKILL after two seconds; waits for the process.
    void Stop();
    // As Stop, after ending every session the process forked as a process session of its own
    // (vsftpd and sshd serve each connection so, out of reach of the process group).
    void StopWithSessions();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago (the system picks it).
int FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port, within the time given.
bool WaitForListener(int port, std::chrono::milliseconds timeout, ChildProcess* server = nullptr);

}  // namespace testsupport
