#include "state/engine_settings.h"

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
}

void engine_settings::NewWorkFolderName() { work_dir_name = WorkFolderName(std::time(nullptr)); }

wxString WorkFolderName(std::time_t now)
{
    return wxString::Format("krw-work-dir-%lld", static_cast<long long>(now));
}
