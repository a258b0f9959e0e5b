#include "support/FtpDaemon.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/UrlEscaping.h"
#include "state/engine_settings.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string Config(const std::string& folder, int port)
{
    // The passive range starts above the control port; vsftpd retries another port in the range
    // when one is taken, which matters with several test runs at once.
    const int pasvMin = port + 1;
    const int pasvMax = std::min(port + 60, 65535);
    std::ostringstream c;
    c << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port << "\n"
      << "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
      << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
      << "anon_other_write_enable=YES\nanon_umask=022\nanon_root=" << folder << "/anon\n"
      << "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=" << pasvMin << "\npasv_max_port=" << pasvMax
      << "\nport_enable=YES\nconnect_from_port_20=NO\nseccomp_sandbox=NO\n"
      << "xferlog_enable=YES\nlog_ftp_protocol=YES\ndual_log_enable=NO\nsyslog_enable=NO\n"
      << "vsftpd_log_file=" << folder << "/vsftpd.log\nsecure_chroot_dir=" << folder << "/empty\n"
      << "hide_ids=NO\nidle_session_timeout=60\nmax_per_ip=0\nmax_clients=0\n";
    return c.str();
}

bool PrepareFolders(const std::string& folder, std::string& error)
{
    std::error_code ec;
    fs::create_directories(folder + "/anon/pub", ec);
    fs::create_directories(folder + "/empty", ec);
    const passwd* ftpUser = getpwnam("ftp");
    if (!ftpUser) {
        error = "no system user \"ftp\" (installed with vsftpd)";
        return false;
    }
    // vsftpd refuses a chroot its anonymous user may write to; the account folder below it is his.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
    fs::permissions(folder + "/anon", fs::perms(0755), ec);
    if (chown((folder + "/anon/pub").c_str(), ftpUser->pw_uid, ftpUser->pw_gid) != 0) {
        error = "cannot hand the account folder to the ftp user (vsftpd needs root)";
        return false;
    }
    return true;
}

// "Sun Dec 13 20:17:48 2026 [pid 13803] [ftp] FTP command: Client "127.0.0.1", "CWD pub""
std::string CommandOf(const std::string& line)
{
    const std::string marker = "FTP command: Client \"";
    const size_t at = line.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t open = line.find("\", \"", at + marker.size());
    if (open == std::string::npos || line.size() < open + 5) return std::string();
    return line.substr(open + 4, line.size() - open - 5);
}

}  // namespace

void FtpDaemon::Stop() { process_.StopWithSessions(); }

bool FtpDaemon::Start(const std::string& folder, const std::string& extraConfig)
{
    folder_ = folder;
    if (geteuid() != 0) {
        error_ = "vsftpd needs root to chroot";
        return false;
    }
    if (!PrepareFolders(folder_, error_)) return false;
    // The port was free a moment ago; another test run may take it first, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        std::string config = Config(folder_, port_);
        if (ownPasswordOnly_) {
            WriteFile(folder_ + "/passwords", Password() + "\n");
            config += "secure_email_list_enable=YES\nemail_password_file=" + folder_ + "/passwords\n";
        }
        if (!tlsCertificate_.empty()) {
            const std::string force = tlsRequired_ ? "YES" : "NO";
            config += "ssl_enable=YES\nallow_anon_ssl=YES\nrsa_cert_file=" + tlsCertificate_ +
                      "\nrsa_private_key_file=" + tlsKey_ + "\nrequire_ssl_reuse=YES\nforce_anon_logins_ssl=" + force +
                      "\nforce_anon_data_ssl=" + force + "\nssl_ciphers=HIGH\n";
        }
        WriteFile(folder_ + "/vsftpd.conf", config + extraConfig);
        if (!process_.Start({"/usr/sbin/vsftpd", folder_ + "/vsftpd.conf"}, folder_ + "/vsftpd.out")) {
            error_ = "cannot start /usr/sbin/vsftpd";
            return false;
        }
        if (WaitForListener(port_, std::chrono::milliseconds(5000), &process_)) {
            MarkLog();
            return true;
        }
        process_.Stop();
    }
    error_ = "vsftpd did not start: " + ReadFile(folder_ + "/vsftpd.out");
    return false;
}

std::string FtpDaemon::RootUrl(const std::string& relative) const
{
    return "ftp://" + User() + ":" + EscapeURLPart(Password()).ToStdString() + "@127.0.0.1:" + std::to_string(port_) + "/" +
           relative;
}

void FtpDaemon::MarkLog()
{
    // The readiness probe's connection is logged by a process of its own, possibly late: wait for
    // its line so that it never counts as the test's.
    WaitFor([&] { return ReadFile(folder_ + "/vsftpd.log").find("] CONNECT: Client") != std::string::npos; },
            std::chrono::milliseconds(3000));
    logMark_ = ReadFile(folder_ + "/vsftpd.log").size();
}

std::string FtpDaemon::ReadLogSinceMark() const
{
    const std::string log = ReadFile(folder_ + "/vsftpd.log");
    return log.size() > logMark_ ? log.substr(logMark_) : std::string();
}

std::vector<std::string> FtpDaemon::Commands() const
{
    std::vector<std::string> commands;
    std::istringstream lines(ReadLogSinceMark());
    for (std::string line; std::getline(lines, line);) {
        const std::string command = CommandOf(line);
        if (!command.empty()) commands.push_back(command);
    }
    return commands;
}

int FtpDaemon::Connections() const
{
    int count = 0;
    std::istringstream lines(ReadLogSinceMark());
    for (std::string line; std::getline(lines, line);)
        if (line.find("] CONNECT: Client") != std::string::npos) ++count;
    return count;
}

void UseAccount(engine_settings& settings, const FtpDaemon& ftp, const std::string& password,
                const std::string& web_url)
{
    settings.remote = true;
    settings.http_enabled = true;
    settings.ftp_host = wxString::FromUTF8(ftp.Host());
    settings.ftp_port = ftp.Port();
    settings.ftp_user = wxString::FromUTF8(ftp.User());
    settings.ftp_password = wxString::FromUTF8(password);
    settings.ftp_dir = wxString::FromUTF8(ftp.LoginFolder()) + "/";
    settings.http_url = wxString::FromUTF8(web_url);
}

}  // namespace testsupport
