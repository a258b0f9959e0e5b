#pragma once
// A real OpenSSH server on 127.0.0.1 for a test: one SFTP-only account (internal-sftp, chrooted),
// password and public-key login, a host key of its own. Needs root, as vsftpd does, and the
// unpacked sshd of scripts/fetch-sshd.sh (TARNWICK_SSHD names another sshd program).
//
//   testsupport::SshDaemon ssh;
//   ASSERT_TRUE(ssh.Start(InSandbox("ssh"))) << ssh.Error();
//   client.PutData(ssh.Url("dir/file.txt"), ...);   // lands in ssh.AccountFolder() + "/dir/file.txt"
//
// The system is left as it is: the account, sshd's privilege separation user and its /run/sshd
// exist only for the server, in a mount namespace of its own (unshare) where the test's copies of
// /etc/passwd, /etc/group and /etc/shadow and a /run of the test's are mounted over the system's.
// The account's password is made anew at each start. Layout below the folder given to Start:
// run/ (the server's /run), run/sshd/, run/sftp/ (the chroot), run/sftp/home/ (the account
// folder, the account's own), run/keys/ (authorized keys), etc/, host_key, sshd_config, sshd.log.
#include <string>

#include "support/ChildProcess.h"

namespace testsupport {

class SshDaemon {
public:
    // Before Start: the account folder's subfolder name (made if missing) holds at most kilobytes,
    // as a full disk or a quota would (a small file system the server alone sees).
    void LimitFolder(const std::string& name, int kilobytes)
    {
        limitedFolder_ = name;
        limitKilobytes_ = kilobytes;
    }
    bool Start(const std::string& folder);
    void Stop() { process_.StopWithSessions(); }
    ~SshDaemon() { Stop(); }
    const std::string& Error() const { return error_; }

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1"; }
    std::string User() const { return "tarnwick-sftp"; }
    // Made at Start; it has characters that need escaping in URLs.
    const std::string& Password() const { return password_; }
    // The account folder as the login sees it ("/home") and on disk.
    std::string LoginFolder() const { return "/home"; }
    std::string AccountFolder() const { return folder_ + "/run/sftp/home"; }
    // The account's user and group id (outside the server's namespace it has no name): for a web
    // server that runs PHP as the account, as hosts do.
    unsigned AccountUid() const { return uid_; }
    // "sftp://tarnwick-sftp:<escaped password>@127.0.0.1:<port>" + "/" + relative (from the
    // chroot's root); with withPassword false, without ":<password>".
    std::string RootUrl(const std::string& relative = "", bool withPassword = true) const;
    // The URL of relative inside the account folder.
    std::string Url(const std::string& relative = "", bool withPassword = true) const
    {
        return RootUrl("home/" + relative, withPassword);
    }

    // The host key's known_hosts line ("[127.0.0.1]:<port> ssh-ed25519 AAAA..."), and its SHA-256
    // fingerprint as ssh-keygen prints it ("SHA256:" + unpadded base64).
    std::string KnownHostsLine() const;
    std::string HostKeyFingerprint() const;
    // Makes an ed25519 key pair at path (and path + ".pub"), with passphrase ("" for none), and
    // lets the account log in with it. Empty on success, else what went wrong.
    std::string AddClientKey(const std::string& path, const std::string& passphrase);
    // Makes a key pair at path that the account does not know.
    std::string MakeStrangerKey(const std::string& path);
    // Makes a file or folder below the account folder the account's own (uploads are; folders a
    // test makes as root are not).
    bool GiveToAccount(const std::string& relative) const;

    // What sshd logged since Start ("Accepted password for tarnwick-sftp ...").
    std::string Log() const;

private:
    bool WriteAccounts();

    ChildProcess process_;
    std::string folder_;
    std::string error_;
    std::string password_;
    int port_ = -1;
    unsigned uid_ = 0;
    std::string limitedFolder_;
    int limitKilobytes_ = 0;
};

}  // namespace testsupport
