#include "state/engine_settings.h"

#include <random>

void engine_settings::ResetLocation()
{
    ftp_host.clear();
    ftp_dir.clear();
    ftp_user.clear();
    ftp_password.clear();
    http_url = "http://";
    http_user.clear();
    http_password.clear();
    local_dir.clear();
    ftp_port = 21;
    ftp_tls = FTP_TLS_TRY;
    ftp_tls_fingerprint.clear();
    ftp_protocol = FtpProtocol::Ftp;
    sftp_host_key.clear();
    ssh_key_file.clear();
    ssh_passphrase.clear();
    ssh_agent = false;
}

void engine_settings::NewWorkFolderName() { work_dir_name = WorkFolderName(); }

wxString WorkFolderName()
{
    // Helper scripts answer from this folder while the installation runs: a name made from the
    // time could be found by trying the seconds around it.
    std::random_device random;
    wxString name = "krw-work-dir-";
    for (int i = 0; i < 4; ++i) name += wxString::Format("%08x", static_cast<unsigned>(random()));
    return name;
}
