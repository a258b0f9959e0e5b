/*
 * Starts PHP's built-in web server as a child process on a loopback port and builds URLs that
 * point at it. Start reads the user and settings given before it. Url and UrlWithLogin use the
 * port that Start chose, so they are meaningful only after a successful Start.
 */
#include "support/PhpServer.h"

#include "platform/UrlEscaping.h"

namespace testsupport {

bool PhpServer::Start(const std::string& documentRoot, const std::string& logFile)
{
    // The port was free a moment ago; another test run may take it first, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        const std::string address = "127.0.0.1:" + std::to_string(port_);
        std::vector<std::string> argv;
        // With a user, setpriv switches the real and effective user and group to that name and
        // clears the supplementary groups before running php.
        if (!user_.empty())
            argv = {"/usr/bin/setpriv", "--reuid=" + user_, "--regid=" + user_, "--clear-groups", "--"};
        argv.push_back("/usr/bin/php");
        // Each setting becomes its own "-d" pair, placed before -S so php reads it as an option.
        for (const std::string& setting : settings_) {
            argv.push_back("-d");
            argv.push_back(setting);
        }
        for (const char* arg : {"-S", address.c_str(), "-t", documentRoot.c_str()}) argv.emplace_back(arg);
        if (!process_.Start(argv, logFile)) {
            error_ = "cannot start /usr/bin/php";
            return false;
        }
        // A server that is not listening within five seconds is stopped, and the next attempt
        // picks a new port. After five failures Error holds the reason.
        if (WaitForListener(port_, std::chrono::milliseconds(5000), &process_)) return true;
        process_.Stop();
    }
    error_ = "php -S did not start";
    return false;
}

std::string PhpServer::Url(const std::string& relative) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + relative;
}

std::string PhpServer::UrlWithLogin(const std::string& user, const std::string& password,
                                    const std::string& relative) const
{
    // Only the user and password are escaped; relative is appended as given.
    return "http://" + EscapeURLPart(user).ToStdString() + ":" + EscapeURLPart(password).ToStdString() + "@127.0.0.1:" + std::to_string(port_) +
           "/" + relative;
}

}  // namespace testsupport
