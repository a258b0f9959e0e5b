#pragma once
// A real HTTP server for the tests: `php -S` on a free loopback port, serving a folder whose
// router script the test writes. Stopped (by process id) when the object goes.
#include <string>

namespace guitest {

// A loopback port that nothing listens on at the moment of the call.
int FreeLoopbackPort();

class PhpServer {
public:
    // Serves root (router: root/router.php). Check Running() afterwards.
    explicit PhpServer(const std::string& root);
    ~PhpServer();
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    bool Running() const { return pid_ > 0; }
    std::string Url(const std::string& path) const;

private:
    bool StartOn(int port, const std::string& root);
    void Stop();
    int pid_ = -1;
    int port_ = 0;
};

}  // namespace guitest
