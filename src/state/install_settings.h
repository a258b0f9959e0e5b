#pragma once
// A snapshot of the engine's settings, taken by every task and page that needs them; it copies,
// so a task keeps the settings it started with. The address builders are pure: safe to call from
// any thread on the task's own copy.
//
// The builders that carry credentials (FtpLoginUrl, FtpLoginDirUrl, WebUrl with a web user and
// the script URLs built on it) are for the requests only: pass them to the client, never to the
// log or a window. Use StripCredentials (UrlEscaping.h) on anything logged or shown.
#include "state/engine_settings.h"

#include <wx/string.h>

#include <memory>

struct install_settings {
    bool remote = true;
    bool http_enabled = false;
    wxString package_folder_name;
    wxString ftp_host;
    wxString ftp_user;
    wxString ftp_password;
    wxString ftp_dir;
    int ftp_port = 21;
    FtpTlsMode ftp_tls = FTP_TLS_TRY;
    wxString ftp_tls_fingerprint;
    FtpProtocol ftp_protocol = FtpProtocol::Ftp;
    wxString sftp_host_key;
    wxString ssh_key_file;
    wxString ssh_passphrase;
    bool ssh_agent = false;
    wxString http_url;
    wxString http_user;
    wxString http_password;
    wxString local_dir;
    wxString work_dir;       // work folder path, unescaped
    wxString work_dir_name;  // the work folder's own name (WorkDirPath escapes the rest on request)
    wxString ping_script_name;
    wxString setup_script_name;
    // Not part of the account: SameSettings leaves them out.
    UploadMode upload_mode = UploadMode::Auto;
    long http_connect_timeout = kDefaultHttpConnectTimeout;
    long http_timeout = kDefaultHttpTimeout;

    // "ftp://" (or "sftp://") + host
    wxString FtpRootUrl() const;
    // "ftp://" (or "sftp://") + escaped user + ":" + escaped password + "@" + host
    wxString FtpLoginUrl() const;
    // FtpLoginUrl + ":" + port + "/" (SFTP: + "/~/", the login's home folder)
    wxString FtpLoginFolderUrl() const;
    // FtpRootUrl + ":" + port + "/" (SFTP: "/~/") + FTP folder
    wxString FtpDirUrl() const;
    // FtpLoginUrl + ":" + port + "/" + FTP folder
    wxString FtpLoginDirUrl() const;
    // ":" + port + "/" (SFTP: "/~/")
    wxString LoginFolderPath() const;
    // The web address, with the escaped web user and password after the scheme when a web user
    // is set; blanks as "%20". Ends with "/" once the web server page has checked it.
    wxString WebUrl() const;
    // WebUrl + work folder path + "/" + script name, blanks as "%20".
    wxString PingScriptUrl() const;
    wxString SetupScriptUrl() const;
    // The Loader helper page opened in the user's browser: never carries credentials.
    wxString LoaderHelperUrl() const;
    // Host part of the web address; empty without "://" or when nothing follows it.
    wxString WebHost() const;

    // Package folder name + "/" (nothing when empty) + work folder name; with escape_folder the
    // package folder name is escaped with EscapeURLPart. Empty when there is no work folder name.
    wxString WorkDirPath(bool escape_folder) const;
    // WorkDirPath(false) + "/modetestdir"
    wxString ModeTestDir() const;
};

// One snapshot shared by many list entries: every file of an upload and every created item names
// its account, and a copy of this handle shares one immutable snapshot where a copy of the
// settings would copy a dozen strings (the lists then grow by a pointer per entry, not by
// kilobytes). Reads like a const install_settings.
class shared_install_settings {
public:
    shared_install_settings();
    shared_install_settings(const install_settings& settings);  // NOLINT: converts like a copy
    operator const install_settings&() const { return *value_; }  // NOLINT
    const install_settings* operator->() const { return value_.get(); }
    const install_settings& get() const { return *value_; }

private:
    std::shared_ptr<const install_settings> value_;
};

// True when every field is the same.
bool SameSettings(const install_settings& a, const install_settings& b);

// The snapshot of the engine's current settings.
install_settings TakeSettings(const engine_settings& engine);

// Package folder name + "/" (nothing when empty) + work folder name; empty without a work
// folder name.
wxString WorkFolderPath(const wxString& package_folder_name, const wxString& work_dir_name);
