/*
 * Starts an OpenSSH server for SFTP tests inside its own mount namespace, with a test account that
 * exists only there. Start needs root. It creates a /run tree below the folder, writes copies of
 * passwd, group and shadow with the account added, and makes a host key. It then runs sshd under
 * unshare after bind-mounting those copies over the system files, so the host's own files are left
 * as they were. RootUrl, KnownHostsLine and HostKeyFingerprint use the port and key from the last
 * Start.
 */
#include "support/SshDaemon.h"

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "platform/UrlEscaping.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string SshdProgram()
{
    const char* chosen = std::getenv("TARNWICK_SSHD");
    // An empty TARNWICK_SSHD counts as unset.
    return chosen && *chosen ? chosen : "/var/cache/tarnwick/openssh-server/usr/sbin/sshd";
}

std::string RandomText(const std::string& alphabet, int length)
{
    std::random_device device;
    // The alphabet must not be empty; otherwise size() - 1 wraps to the largest size_t.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (int i = 0; i < length; ++i) text += alphabet[pick(device)];
    return text;
}

const char kAlphanumeric[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The numbers that passwd already gives to users (field 3) and groups (field 4).
std::set<unsigned> TakenIds(const std::string& passwd)
{
    std::set<unsigned> taken;
    std::istringstream lines(passwd);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field;
        // Only the first four colon fields are read. Fields 3 and 4 (i of 2 and 3) are taken when
        // they are all digits, so a group number also blocks that number as a user id. For
        // example, "bob:x:1000:1001:..." adds both 1000 and 1001.
        for (int i = 0; i < 4 && std::getline(fields, field, ':'); ++i)
            if (i >= 2 && !field.empty() && field.find_first_not_of("0123456789") == std::string::npos)
                taken.insert(static_cast<unsigned>(std::stoul(field)));
    }
    return taken;
}

// The leading newline lets the first line match and anchors the match at a line start, so "sshd"
// does not match "xsshd:".
bool HasEntry(const std::string& table, const std::string& name) { return ("\n" + table).find("\n" + name + ":") != std::string::npos; }

std::string WithLine(std::string table, const std::string& line)
{
    // Makes the new entry start on its own line even when the table has no trailing newline.
    if (!table.empty() && table.back() != '\n') table += '\n';
    return table + line + "\n";
}

// One word for /bin/sh, whatever text holds.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote ends the quoted word, adds an escaped quote and reopens the word, so it's
    // becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Config(const std::string& folder, int port, const std::string& user)
{
    std::ostringstream c;
    // /run, /run/keys/%u and /run/sftp are read by sshd after the mounts, so they resolve to the
    // folder's run tree. HostKey names the folder path directly, which is also visible there.
    c << "ListenAddress 127.0.0.1:" << port << "\nHostKey " << folder << "/host_key\nPidFile none\n"
      << "UsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
      << "PermitEmptyPasswords no\nPermitRootLogin no\nAllowUsers " << user << "\n"
      << "AuthorizedKeysFile /run/keys/%u\nStrictModes yes\n"
      << "Subsystem sftp internal-sftp\nForceCommand internal-sftp\nChrootDirectory /run/sftp\n"
      << "AllowTcpForwarding no\nAllowAgentForwarding no\nX11Forwarding no\nPermitTTY no\n"
      << "MaxStartups 100\nMaxSessions 20\nLogLevel VERBOSE\n";
    return c.str();
}

}  // namespace

bool SshDaemon::WriteAccounts()
{
    const std::string passwd = ReadFile("/etc/passwd");
    const std::string group = ReadFile("/etc/group");
    const std::string shadow = ReadFile("/etc/shadow");
    if (passwd.empty() || shadow.empty()) {
        error_ = "cannot read /etc/passwd and /etc/shadow (needs root)";
        return false;
    }
    const std::set<unsigned> taken = TakenIds(passwd);
    uid_ = 64100;
    while (taken.count(uid_) || taken.count(uid_ + 1)) uid_ += 2;
    const std::string id = std::to_string(uid_);

    // The password is random on each Start, so tests must take it from RootUrl. It contains ':',
    // '@' and '/', which RootUrl escapes.
    password_ = "pw:@/" + RandomText(kAlphanumeric, 16);
    const std::string salt = "$6$" + RandomText(kAlphanumeric, 16) + "$";
    crypt_data data{};
    const char* hash = crypt_r(password_.c_str(), salt.c_str(), &data);
    // "$6$" selects SHA-512 crypt. A null result, or one that does not start with '$', is treated
    // as failure.
    if (!hash || hash[0] != '$') {
        error_ = "crypt cannot hash the account's password";
        return false;
    }
    // The account's home is /home. Inside the /run/sftp chroot, this is the folder /run/sftp/home.
    std::string ourPasswd = WithLine(passwd, User() + ":x:" + id + ":" + id + "::/home:/usr/sbin/nologin");
    // sshd needs an sshd user for privilege separation. One is added only when the host's passwd
    // has none, with uid_ + 1 and the group number 65534.
    if (!HasEntry(passwd, "sshd"))
        ourPasswd = WithLine(ourPasswd, "sshd:x:" + std::to_string(uid_ + 1) + ":65534::/run/sshd:/usr/sbin/nologin");
    fs::create_directories(folder_ + "/etc");
    WriteFile(folder_ + "/etc/passwd", ourPasswd);
    WriteFile(folder_ + "/etc/group", WithLine(group, User() + ":x:" + id + ":"));
    WriteFile(folder_ + "/etc/shadow", WithLine(shadow, User() + ":" + hash + ":20000:0:99999:7:::"));
    // The shadow copy is made readable and writable by its owner only.
    chmod((folder_ + "/etc/shadow").c_str(), 0600);
    return true;
}

bool SshDaemon::Start(const std::string& folder)
{
    folder_ = folder;
    if (geteuid() != 0) {
        error_ = "sshd needs root for password logins and the chroot";
        return false;
    }
    if (access(SshdProgram().c_str(), X_OK) != 0) {
        error_ = "no sshd at " + SshdProgram() + " (run scripts/fetch-sshd.sh)";
        return false;
    }
    std::error_code ec;
    // Errors are collected in ec and ignored here; a missing folder only shows up in a later step.
    for (const char* sub : {"/run/sshd", "/run/sftp/home", "/run/keys"}) fs::create_directories(folder_ + sub, ec);
    // sshd refuses a chroot, a privilege separation folder or a key folder that anyone but root
    // may change, all the way up from "/" as the server sees it.
    for (const char* sub : {"/run", "/run/sshd", "/run/sftp", "/run/keys"}) chmod((folder_ + sub).c_str(), 0755);
    if (!WriteAccounts()) return false;
    // The account starts with an empty authorized keys file, which AddClientKey later appends to.
    WriteFile(folder_ + "/run/keys/" + User(), "");
    // With "", the whole account folder is given to the account's user and group.
    if (!GiveToAccount("")) {
        error_ = "cannot hand the account folder to the account";
        return false;
    }
    // -N '' makes the host key without a passphrase. -f writes host_key and host_key.pub, which
    // KnownHostsLine and HostKeyFingerprint read.
    if (RunCommand("ssh-keygen -q -t ed25519 -N '' -C tarnwick-test-host -f " + Quoted(folder_ + "/host_key") +
                   " </dev/null >/dev/null 2>&1") != 0) {
        error_ = "ssh-keygen cannot make a host key";
        return false;
    }
    // set -e stops the script at the first mount that fails, so sshd is never started with only
    // some of the files replaced.
    std::string mounts = "set -e\nfor f in passwd group shadow; do mount --bind " + Quoted(folder_) +
                         "/etc/$f /etc/$f; done\nmount --bind " + Quoted(folder_ + "/run") + " /run\n";
    // With a limited folder, a tmpfs owned by the account is mounted over it with a size of
    // limitKilobytes_ kilobytes; for example, 64 gives "size=64k".
    if (!limitedFolder_.empty()) {
        fs::create_directories(AccountFolder() + "/" + limitedFolder_, ec);
        mounts += "mount -t tmpfs -o size=" + std::to_string(limitKilobytes_) + "k,mode=0755,uid=" + std::to_string(uid_) +
                  ",gid=" + std::to_string(uid_) + " tarnwick-small " + Quoted("/run/sftp/home/" + limitedFolder_) + "\n";
    }
    // The port was free a moment ago; another test run may take it first, so try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreeLoopbackPort();
        // The config is rewritten on each attempt because it names the port.
        WriteFile(folder_ + "/sshd_config", Config(folder_, port_, User()));
        // unshare and sh exec what follows them: the process id is the server's.
        const std::string script = mounts + "exec " + Quoted(SshdProgram()) + " -D -e -f " + Quoted(folder_ + "/sshd_config");
        // --propagation private keeps the bind mounts out of the host's namespace. -D keeps sshd
        // in the foreground, and -e sends its log to standard error, which goes to sshd.log.
        if (!process_.Start({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script},
                            folder_ + "/sshd.log")) {
            error_ = "cannot start unshare";
            return false;
        }
        if (WaitForListener(port_, std::chrono::milliseconds(5000), &process_)) return true;
        process_.Stop();
    }
    error_ = "sshd did not start: " + ReadFile(folder_ + "/sshd.log");
    return false;
}

std::string SshDaemon::RootUrl(const std::string& relative, bool withPassword) const
{
    // Only the password is escaped; the user is inserted as it is.
    const std::string password = withPassword ? ":" + EscapeURLPart(password_).ToStdString() : std::string();
    return "sftp://" + User() + password + "@127.0.0.1:" + std::to_string(port_) + "/" + relative;
}

std::string SshDaemon::KnownHostsLine() const
{
    std::istringstream fields(ReadFile(folder_ + "/host_key.pub"));
    std::string type, key;
    fields >> type >> key;
    return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key;
}

std::string SshDaemon::HostKeyFingerprint() const
{
    std::string out;
    if (RunCommand("ssh-keygen -l -E sha256 -f " + Quoted(folder_ + "/host_key.pub"), &out) != 0) return std::string();
    std::istringstream fields(out);
    std::string bits, fingerprint;
    // ssh-keygen -l prints the bit count, the fingerprint, the comment and the type, and the
    // second word is kept. An empty string means the command failed.
    fields >> bits >> fingerprint;
    return fingerprint;
}

// Makes a key pair that is never added to the authorized keys. Returns an empty string on success,
// otherwise the error text.
std::string SshDaemon::MakeStrangerKey(const std::string& path)
{
    if (RunCommand("ssh-keygen -q -t ed25519 -N '' -C tarnwick-test -f " + Quoted(path) + " </dev/null >/dev/null 2>&1") != 0)
        return "ssh-keygen cannot make a key at " + path;
    return std::string();
}

std::string SshDaemon::AddClientKey(const std::string& path, const std::string& passphrase)
{
    if (RunCommand("ssh-keygen -q -t ed25519 -N " + Quoted(passphrase) + " -C tarnwick-test -f " + Quoted(path) +
                   " </dev/null >/dev/null 2>&1") != 0)
        return "ssh-keygen cannot make a key at " + path;
    const std::string keys = folder_ + "/run/keys/" + User();
    // The public key line is appended to the account's authorized keys. sshd reads that file on
    // each login, so no restart is needed.
    WriteFile(keys, WithLine(ReadFile(keys), ReadFile(path + ".pub")));
    return std::string();
}

bool SshDaemon::GiveToAccount(const std::string& relative) const
{
    // The path is given to the account as both user and group; false means chown failed.
    return chown((AccountFolder() + "/" + relative).c_str(), uid_, uid_) == 0;
}

// Reads the whole log on each call.
std::string SshDaemon::Log() const { return ReadFile(folder_ + "/sshd.log"); }

}  // namespace testsupport
