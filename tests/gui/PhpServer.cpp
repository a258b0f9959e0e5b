/*
 * Runs PHP's built-in web server as a child process on a loopback port and stops it again. The
 * constructor asks for a free port, forks and execs php, then polls until the port accepts
 * connections or the child exits. After a failure it tries a new port, up to five times. Stop
 * terminates and reaps the child.
 */
#include "PhpServer.h"

#include "support/support.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace guitest {

int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back. If either call fails
    // the result stays 0.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

namespace {
bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}
}  // namespace

PhpServer::PhpServer(const std::string& root)
{
    // Another test may take the port between our probe and php's bind: try a few.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
        if (!StartOn(FreeLoopbackPort(), root)) Stop();
    }
}

PhpServer::~PhpServer() { Stop(); }

bool PhpServer::StartOn(int port, const std::string& root)
{
    port_ = port;
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string router = root + "/router.php";
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, php's output is discarded, and a failed execl exits with 127.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/usr/bin/php", "php", "-S", listen.c_str(), "-t", root.c_str(), router.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) return false;
    // Polls every 20 ms for up to 10 s. A child that exited resets pid_ and ends the wait, which
    // the trailing pid_ > 0 turns into false. A timeout also gives false, with the child still
    // running, so the constructor's Stop then kills it.
    return testsupport::WaitFor(
        [&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;  // exited: the port was taken
            }
            return Accepts(port);
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20)) && pid_ > 0;
}

void PhpServer::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string PhpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace guitest
