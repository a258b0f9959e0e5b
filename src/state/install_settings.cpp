/*
 * Turns the engine's settings into a self-contained install_settings value and derives the server
 * addresses a task needs from its fields. TakeSettings copies the fields and computes work_dir.
 * The FTP builders join small pieces: FtpRootUrl or FtpLoginUrl give the scheme, the escaped
 * credentials and the host, LoginFolderPath adds the port and starting folder, and ftp_dir goes
 * last. The script addresses append the work folder and script name to WebUrl.
 * shared_install_settings keeps one const copy behind a shared_ptr so that many holders read the
 * same snapshot.
 */
#include "state/install_settings.h"

#include "platform/UrlEscaping.h"

namespace {

// The part of a web address after "://", and the scheme before it; false without "://" or when
// nothing follows it.
bool SplitScheme(const wxString& url, wxString* scheme, wxString* rest)
{
    const int pos = url.Find("://");
    if (pos == wxNOT_FOUND) return false;
    *scheme = url.Left(pos);
    *rest = url.Mid(pos + 3);
    return !rest->empty();
}

}  // namespace

shared_install_settings::shared_install_settings() : value_(std::make_shared<const install_settings>()) {}

shared_install_settings::shared_install_settings(const install_settings& settings)
    : value_(std::make_shared<const install_settings>(settings))
{
}

bool SameSettings(const install_settings& a, const install_settings& b)
{
    return a.remote == b.remote && a.http_enabled == b.http_enabled && a.ftp_port == b.ftp_port &&
           a.ftp_protocol == b.ftp_protocol && a.ssh_key_file == b.ssh_key_file &&
           a.ssh_passphrase == b.ssh_passphrase && a.ssh_agent == b.ssh_agent &&
           a.package_folder_name == b.package_folder_name && a.ftp_host == b.ftp_host && a.ftp_user == b.ftp_user &&
           a.ftp_password == b.ftp_password && a.ftp_dir == b.ftp_dir && a.http_url == b.http_url &&
           a.http_user == b.http_user && a.http_password == b.http_password && a.local_dir == b.local_dir &&
           a.work_dir == b.work_dir && a.work_dir_name == b.work_dir_name &&
           a.ping_script_name == b.ping_script_name && a.setup_script_name == b.setup_script_name;
}

install_settings TakeSettings(const engine_settings& engine)
{
    install_settings s;
    s.remote = engine.remote;
    s.http_enabled = engine.http_enabled;
    s.package_folder_name = engine.package_folder_name;
    s.ftp_host = engine.ftp_host;
    s.ftp_user = engine.ftp_user;
    s.ftp_password = engine.ftp_password;
    s.ftp_dir = engine.ftp_dir;
    s.ftp_port = engine.ftp_port;
    s.ftp_tls = engine.ftp_tls;
    s.ftp_tls_fingerprint = engine.ftp_tls_fingerprint;
    s.ftp_protocol = engine.ftp_protocol;
    s.sftp_host_key = engine.sftp_host_key;
    s.ssh_key_file = engine.ssh_key_file;
    s.ssh_passphrase = engine.ssh_passphrase;
    s.ssh_agent = engine.ssh_agent;
    s.http_url = engine.http_url;
    s.http_user = engine.http_user;
    s.http_password = engine.http_password;
    s.local_dir = engine.local_dir;
    s.work_dir_name = engine.work_dir_name;
    // work_dir is derived, not copied, so it always matches the two names: package "shop" and work
    // "tmp" give "shop/tmp".
    s.work_dir = WorkFolderPath(engine.package_folder_name, engine.work_dir_name);
    s.ping_script_name = engine.ping_script_name;
    s.setup_script_name = engine.setup_script_name;
    s.upload_mode = engine.upload_mode;
    s.http_connect_timeout = engine.http_connect_timeout;
    s.http_timeout = engine.http_timeout;
    return s;
}

wxString WorkFolderPath(const wxString& package_folder_name, const wxString& work_dir_name)
{
    if (work_dir_name.empty()) return wxString();
    // ("", "tmp") gives "tmp", with no leading "/".
    if (package_folder_name.empty()) return work_dir_name;
    return package_folder_name + "/" + work_dir_name;
}

wxString install_settings::FtpRootUrl() const { return FtpUrlScheme(ftp_protocol) + "://" + ftp_host; }

wxString install_settings::FtpLoginUrl() const
{
    // The port is left out here; LoginFolderPath adds it, so the full address reads scheme,
    // credentials, "@", host, then ":port/".
    return FtpUrlScheme(ftp_protocol) + "://" + EscapeURLPart(ftp_user) + ":" + EscapeURLPart(ftp_password) + "@" + ftp_host;
}

// FTP paths are taken from the login folder; an SFTP address names an absolute path, and libcurl
// reads its "/~/" (in the address and in its SFTP commands) as the login's home folder.
wxString install_settings::LoginFolderPath() const
{
    // Port 22 with SFTP gives ":22/~/", and port 21 with FTP gives ":21/", so ftp_dir is read
    // relative to the login folder in both cases.
    return wxString::Format(":%d", ftp_port) + (ftp_protocol == FtpProtocol::Sftp ? "/~/" : "/");
}

wxString install_settings::FtpLoginFolderUrl() const { return FtpLoginUrl() + LoginFolderPath(); }

wxString install_settings::FtpDirUrl() const { return FtpRootUrl() + LoginFolderPath() + ftp_dir; }

wxString install_settings::FtpLoginDirUrl() const { return FtpLoginFolderUrl() + ftp_dir; }

wxString install_settings::WebUrl() const
{
    // Without a web user the address is only blank-encoded and is never checked for "://".
    if (http_user.empty()) return EncodeSpaces(http_url);
    wxString scheme, rest;
    // With a web user but no "://" in http_url the result is empty, not an address without
    // credentials.
    if (!SplitScheme(http_url, &scheme, &rest)) return wxString();
    return scheme + "://" + EscapeURLPart(http_user) + ":" + EscapeURLPart(http_password) + "@" +
           EncodeSpaces(rest);
}

wxString install_settings::PingScriptUrl() const
{
    return WebUrl() + EncodeSpaces(work_dir) + "/" + EncodeSpaces(ping_script_name);
}

wxString install_settings::SetupScriptUrl() const
{
    return WebUrl() + EncodeSpaces(work_dir) + "/" + EncodeSpaces(setup_script_name);
}

wxString install_settings::LoaderHelperUrl() const
{
    // Opened in the user's browser: built from the bare web address, never from WebUrl.
    wxString folder = package_folder_name.empty() ? wxString() : package_folder_name + "/";
    // With package folder "shop" the page lies at the web address + "shop/" + the fixed helper
    // path; without one it lies directly below the web address.
    return StripCredentials(EncodeSpaces(http_url)) + folder + "quorvex/quorvex-loader-helper.php";
}

wxString install_settings::WebHost() const
{
    wxString scheme, rest;
    if (!SplitScheme(http_url, &scheme, &rest)) return wxString();
    return rest.BeforeFirst('/');
}

wxString install_settings::WorkDirPath(bool escape_folder) const
{
    return WorkFolderPath(escape_folder ? EscapeURLPart(package_folder_name) : package_folder_name,
                          work_dir_name);
}

wxString install_settings::ModeTestDir() const { return WorkDirPath(false) + "/modetestdir"; }
