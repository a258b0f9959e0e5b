#pragma once
// A real vsftpd on 127.0.0.1 for a test: anonymous login with upload, folder creation, rename and
// delete rights in an account folder of the test's own. Every command the server received is read
// back from its protocol log. Needs root (vsftpd chroots); the CI runs as root.
//
//   testsupport::FtpDaemon ftp;
//   ASSERT_TRUE(ftp.Start(InSandbox("ftp"))) << ftp.Error();
//   client.PutData(ftp.Url("dir/file.txt"), ...);   // lands in ftp.AccountFolder() + "/dir/file.txt"
//
// To serve what arrives over FTP on the web as well (helper scripts), start PHP on the account:
//   testsupport::PhpServer web;
//   ASSERT_TRUE(web.Start(ftp.AccountFolder())) << web.Error();   // ftp.Url("x.php") is web.Url("x.php")
//
// Layout below the folder given to Start: anon/ (the chroot, which vsftpd wants read-only),
// anon/pub/ (the account folder, owned by the "ftp" user), vsftpd.conf, vsftpd.log, empty/.
// vsftpd never lets anonymous users run SITE CHMOD: use ScriptedFtpServer for permissions.
#include <string>
#include <vector>

#include "support/ChildProcess.h"

struct engine_settings;

namespace testsupport {

class FtpDaemon {
public:
    // Before Start: log in with Password() only; any other password (an empty one too) is refused
    // with 530, as a real account's server refuses a wrong one.
    void AcceptOnlyOwnPassword() { ownPasswordOnly_ = true; }
    // Before Start: offer explicit TLS (AUTH TLS) with this certificate and key (PEM files); with
    // required, refuse logins and transfers without it. Data connections must reuse the control
    // connection's TLS session (vsftpd's default).
    void UseTls(const std::string& certificate, const std::string& key, bool required)
    {
        tlsCertificate_ = certificate;
        tlsKey_ = key;
        tlsRequired_ = required;
    }
    // extraConfig: further vsftpd.conf lines ("anon_max_rate=100000\n"), for this start only.
    bool Start(const std::string& folder, const std::string& extraConfig = "");
    // Ends the daemon and every session it serves: vsftpd makes each session a process session of
    // its own, out of reach of the daemon's process group, so a transfer would otherwise go on.
    void Stop();
    ~FtpDaemon() { Stop(); }
    const std::string& Error() const { return error_; }

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1"; }
    std::string User() const { return "anonymous"; }
    // Anonymous logins take any password; this one has characters that need escaping in URLs.
    std::string Password() const { return "tarnwick@test:1/x"; }
    // The account folder as the login sees it ("pub") and on disk.
    std::string LoginFolder() const { return "pub"; }
    std::string AccountFolder() const { return folder_ + "/anon/pub"; }
    // "ftp://anonymous:<escaped password>@127.0.0.1:<port>/" (the login folder) + relative.
    std::string RootUrl(const std::string& relative = "") const;
    // The URL of relative inside the account folder.
    std::string Url(const std::string& relative = "") const { return RootUrl("pub/" + relative); }

    // The commands the server received since Start or the last MarkLog, in order ("CWD pub",
    // "PASS <password>" as vsftpd logs it, ...), and the number of connections opened since then.
    std::vector<std::string> Commands() const;
    int Connections() const;
    void MarkLog();

private:
    std::string ReadLogSinceMark() const;

    ChildProcess process_;
    std::string folder_;
    std::string error_;
    int port_ = -1;
    size_t logMark_ = 0;
    bool ownPasswordOnly_ = false;
    std::string tlsCertificate_;
    std::string tlsKey_;
    bool tlsRequired_ = false;
};

// Points an engine's settings at the daemon's account as an installation there leaves them:
// remote, the anonymous login with password, the login folder as the FTP folder, and web_url
// (the account's web address) with HTTP access on.
void UseAccount(engine_settings& settings, const FtpDaemon& ftp, const std::string& password,
                const std::string& web_url);

}  // namespace testsupport
