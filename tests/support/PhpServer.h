#pragma once
// PHP's built-in web server ("php -S") on 127.0.0.1 for a test, serving a document root.
//
//   testsupport::PhpServer web;
//   ASSERT_TRUE(web.Start(FixturePath("http"))) << web.Error();
//   client.GetURL(web.Url("status.php?code=404"), body, false);
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testsupport {

class PhpServer {
public:
    // Before Start: run PHP as this system user (as a host whose PHP runs as the account's own
    // user), and with these php.ini settings ("max_execution_time=2").
    void RunAs(const std::string& user) { user_ = user; }
    void AddSetting(const std::string& setting) { settings_.push_back(setting); }
    // logFile receives php's request log ("" for none).
    bool Start(const std::string& documentRoot, const std::string& logFile = "");
    void Stop() { process_.Stop(); }
    const std::string& Error() const { return error_; }

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>/" + relative
    std::string Url(const std::string& relative = "") const;
    // The same with "user:password@" (each escaped) after the scheme.
    std::string UrlWithLogin(const std::string& user, const std::string& password,
                             const std::string& relative = "") const;

private:
    ChildProcess process_;
    std::string user_;
    std::vector<std::string> settings_;
    std::string error_;
    int port_ = -1;
};

}  // namespace testsupport
