/*
 * Runs a Python FTP fixture script as a child process, and reads its command log to tell tests
 * what the client sent. Start passes the served root, a port file and a log path; the script
 * writes the port file once it listens, and Start reads the port from that file. LogLines parses
 * each log line as a connection number, a space and the rest. Commands, Count, Connections and
 * LiveConnections read the log again on every call, so they reflect what the server had written at
 * that moment.
 */
#include "support/ScriptedFtpServer.h"

#include <filesystem>
#include <sstream>

#include "platform/UrlEscaping.h"
#include "support/support.h"

namespace testsupport {

bool ScriptedFtpServer::Start(const std::string& folder, const std::vector<std::string>& behaviours)
{
    folder_ = folder;
    // The root is created before the script starts, so --root names an existing folder.
    std::filesystem::create_directories(RootFolder());
    const std::string portFile = folder_ + "/port";
    std::vector<std::string> argv = {"/usr/bin/python3", FixturePath("ftp/scripted_server.py"), "--root",
                                     RootFolder(), "--port-file", portFile, "--log", folder_ + "/commands.log",
                                     "--user", User(), "--password", Password()};
    for (const std::string& behaviour : behaviours) {
        argv.push_back("--behave");
        argv.push_back(behaviour);
    }
    if (!process_.Start(argv, folder_ + "/server.out")) {
        error_ = "cannot start /usr/bin/python3";
        return false;
    }
    // Waiting also ends when the process exits, so a script that dies early fails at once instead
    // of after ten seconds. The existence check that follows tells the two cases apart.
    const bool ready = WaitFor([&] { return std::filesystem::exists(portFile) || !process_.Running(); },
                               std::chrono::milliseconds(10000));
    if (!ready || !std::filesystem::exists(portFile)) {
        error_ = "the scripted FTP server did not start: " + ReadFile(folder_ + "/server.out");
        process_.Stop();
        return false;
    }
    // stoi throws if the file holds no leading number.
    port_ = std::stoi(ReadFile(portFile));
    return true;
}

std::string ScriptedFtpServer::Url(const std::string& relative) const
{
    return "ftp://" + User() + ":" + EscapeURLPart(Password()).ToStdString() + "@127.0.0.1:" + std::to_string(port_) + "/" +
           relative;
}

std::vector<std::pair<int, std::string>> ScriptedFtpServer::LogLines() const
{
    std::vector<std::pair<int, std::string>> lines;
    std::istringstream in(ReadFile(folder_ + "/commands.log"));
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        // Lines without a space are skipped; stoi throws on a line whose first word is not a
        // number.
        if (space == std::string::npos) continue;
        lines.emplace_back(std::stoi(line.substr(0, space)), line.substr(space + 1));
    }
    return lines;
}

std::vector<std::string> ScriptedFtpServer::Commands() const
{
    std::vector<std::string> commands;
    for (const auto& line : LogLines())
        if (line.second != "CONNECT" && line.second != "ADMIT" && line.second != "RELEASE")
            commands.push_back(line.second);
    return commands;
}

int ScriptedFtpServer::Count(const std::string& verb) const
{
    int count = 0;
    for (const std::string& command : Commands())
        if (command.compare(0, verb.size(), verb) == 0 &&
            (command.size() == verb.size() || command[verb.size()] == ' '))
            ++count;
    return count;
}

int ScriptedFtpServer::Connections() const
{
    int count = 0;
    for (const auto& line : LogLines())
        if (line.second == "CONNECT") ++count;
    return count;
}

int ScriptedFtpServer::LiveConnections() const
{
    int count = 0;
    for (const auto& line : LogLines())
        count += line.second == "ADMIT" ? 1 : line.second == "RELEASE" ? -1 : 0;
    return count;
}

}  // namespace testsupport
