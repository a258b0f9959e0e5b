#pragma once
// An FTP server that misbehaves on purpose (fixtures/ftp/scripted_server.py on Debian's python3
// with pyftpdlib): refused passive or active data connections, 421 on extra connections, 552/553
// on STOR, a control connection dropped during STOR, slow replies, SITE CHMOD that takes only a
// quoted or only a bare path. Without behaviours it is a well-behaved server for one user with
// every right, SITE CHMOD included.
//
//   testsupport::ScriptedFtpServer ftp;
//   ASSERT_TRUE(ftp.Start(InSandbox("ftp"), {"stor-reply=552"})) << ftp.Error();
//   client.PutData(ftp.Url("a.txt"), ...);  // ftp.Commands() then lists what arrived
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testsupport {

class ScriptedFtpServer {
public:
    // folder/root is served (created); behaviours as listed in the script's header.
    bool Start(const std::string& folder, const std::vector<std::string>& behaviours = {});
    void Stop() { process_.Stop(); }
    const std::string& Error() const { return error_; }

    int Port() const { return port_; }
    std::string User() const { return "tester"; }
    std::string Password() const { return "s3cret:p@ss/word"; }
    std::string RootFolder() const { return folder_ + "/root"; }
    // "ftp://tester:<escaped password>@127.0.0.1:<port>/" + relative
    std::string Url(const std::string& relative = "") const;

    // Command lines received, in order, without the connection numbers (PASS masked).
    std::vector<std::string> Commands() const;
    // Commands starting with verb ("STOR", "MKD", ...).
    int Count(const std::string& verb) const;
    int Connections() const;
    // Connections admitted and not yet closed as the server sees them (a client's close reaches
    // the server a moment later).
    int LiveConnections() const;

private:
    std::vector<std::pair<int, std::string>> LogLines() const;

    ChildProcess process_;
    std::string folder_;
    std::string error_;
    int port_ = -1;
};

}  // namespace testsupport
