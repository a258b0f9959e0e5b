#pragma once
// The live install settings, owned by the installer engine (`CInstaller`) for the whole run and
// changed by the wizard pages through the engine's setters. Not thread-safe: the engine changes
// them on the main thread while no task runs; tasks work on a snapshot (`TakeSettings`).
#include "state/FtpProtocol.h"
#include "state/FtpTlsMode.h"
#include "state/UploadMode.h"
#include "state/install_steps.h"

#include <wx/string.h>


constexpr long kDefaultHttpConnectTimeout = 20;
constexpr long kDefaultHttpTimeout = 120;

struct engine_settings {
    bool remote = true;
    bool http_enabled = false;  // computed at start-up from the package description
    wxString package_folder_name;
    wxString ftp_host;
    wxString ftp_user;
    wxString ftp_password;  // kept in memory for the requests only; never logged or saved
    wxString ftp_dir;
    int ftp_port = 21;
    FtpTlsMode ftp_tls = FTP_TLS_TRY;
    wxString ftp_tls_fingerprint;  // pinned certificate, NormalizeFingerprint form; "" for none
    FtpProtocol ftp_protocol = FtpProtocol::Ftp;
    // SFTP: the host key fingerprint the user accepted ("SHA256:" + base64, as ssh-keygen prints
    // it); "" for none. Saved in the record, as the pinned certificate is.
    wxString sftp_host_key;
    // SFTP logins besides the password: a private key file (its path is saved in the record, its
    // passphrase never), and the user's SSH agent.
    wxString ssh_key_file;
    wxString ssh_passphrase;  // as ftp_password: in memory for the login only
    bool ssh_agent = false;
    wxString http_url = "http://";
    wxString http_user;
    wxString http_password;  // as ftp_password
    wxString local_dir;
    wxString work_dir_name;
    // Stays as chosen when the location is reset: it is a choice about the transfer, not the target.
    UploadMode upload_mode = UploadMode::Auto;
    // Bounds of every request to a helper script, in seconds: to connect to the web server, and
    // to go without a byte of the answer (a script answers only when its step ends, and a step
    // of the driver's own helper takes a few seconds). Like the upload mode, choices about the
    // transfer.
    long http_connect_timeout = kDefaultHttpConnectTimeout;
    long http_timeout = kDefaultHttpTimeout;
    install_steps steps;

    // Names of the package's helper scripts, copied from the description at start-up.
    wxString ping_script_name;
    wxString setup_script_name;

    // Back to the defaults of a fresh installation: FTP account, web address and credentials,
    // local folder and port. Package folder name, scripts, flags and steps stay.
    void ResetLocation();

    // Makes a new work folder name (WorkFolderName).
    void NewWorkFolderName();
};

// "krw-work-dir-" + 32 random hex digits: a name the web cannot guess.
wxString WorkFolderName();
