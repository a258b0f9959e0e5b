/*
 * Turns the settings file into engine settings in two steps. ParseUnattendedSettings only splits
 * lines and rejects unknown keys. ApplyUnattendedSettings then validates and normalises the values
 * by the wizard pages' rules. The pre-fill keys go through the pre-fill reader first. The install
 * type then selects either the FTP account checks (with their SFTP or TLS sub-checks) or the local
 * folder check. The package folder, web address, web user, upload mode and timeouts follow. Each
 * helper stops at the first refused value and leaves the reason in *error.
 */
#include "UnattendedSettings.h"

#include "engine/local/CLocationCheck.h"
#include "engine/web/CWebServerCheck.h"
#include "engine/remote/FtpAccountRules.h"
#include "engine/local/LocationRules.h"
#include "platform/PathChecks.h"
#include "state/PrefillFile.h"
#include "platform/UrlEscaping.h"
#include "ftp/SshHostKey.h"
#include "state/FtpProtocol.h"
#include "translation/Translate.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

namespace {

// Every key the parser accepts; a line whose key is missing here is an unknown setting, even if
// ApplyUnattendedSettings reads that key.
const char* const kKeys[] = {"ftp-host",     "ftp-user",       "ftp-dir",  "http-url", "local-dir",
                             "install-type", "package-folder", "ftp-port", "web-user",
                             "ftp-tls",      "ftp-tls-fingerprint", "ftp-tls-ca-file", "upload-mode",
                             "http-connect-timeout", "http-timeout",
                             "ftp-protocol", "sftp-host-key", "ssh-key-file", "ssh-agent"};

bool IsKnownKey(const wxString& key)
{
    for (const char* known : kKeys) {
        if (key == known) return true;
    }
    return false;
}

// Key and value of one line: the key ends at the first blank or "=".
bool SplitLine(const wxString& line, wxString* key, wxString* value)
{
    // "ftp-port=2121" gives key "ftp-port" and value "2121". "ftp-dir  web/" gives "ftp-dir" and,
    // after trimming, "web/". A bare key with no blank or "=" has no split point and is reported
    // as unknown.
    const size_t end = line.find_first_of(" \t=");
    if (end == wxString::npos) return false;
    *key = line.substr(0, end);
    *value = line.substr(end + 1);
    value->Trim(true).Trim(false);
    return true;
}

// The install location page's rules: the folder as stored, and it must be absolute.
bool ApplyLocalFolder(const unattended_settings& settings, engine_settings& engine, wxString* error)
{
    // The field text is converted as the location page stores it; of the CLocationCheck outcomes,
    // only a relative folder is refused here.
    const wxString folder = location::LocalFolderFromField(settings.Get("local-dir"));
    const CLocationCheck location(folder);
    if (location.Check() == LOCATION_NOT_ABSOLUTE) {
        *error = location.FailureText(LOCATION_FAILED_NOT_ABSOLUTE);
        return false;
    }
    engine.local_dir = folder;
    return true;
}

// "SHA256:" and the 43 base64 digits of a SHA-256 digest.
bool IsHostKeyFingerprint(const wxString& fingerprint)
{
    static const wxString kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Mid(7) drops the seven-character prefix. A 32-byte digest is 44 base64 characters with one
    // "=" of padding, or 43 without it, so a valid value is 50 characters long.
    const wxString digits = fingerprint.Mid(7);
    if (!fingerprint.StartsWith("SHA256:") || digits.length() != 43) return false;
    for (wxUniChar c : digits) {
        if (kBase64.Find(c) == wxNOT_FOUND) return false;
    }
    return true;
}

// "yes" or "no" (case ignored).
bool ParseYesNo(const wxString& text, bool* value)
{
    // Any other text, including an empty value, fails and leaves *value unchanged.
    if (text.IsSameAs("yes", false) || text.IsSameAs("no", false)) {
        *value = text.IsSameAs("yes", false);
        return true;
    }
    return false;
}

// SFTP: the login's key file or agent and the host key the user trusts. The TLS keys mean nothing
// there.
bool ApplySshLogin(const unattended_settings& settings, engine_settings& engine, wxString* error)
{
    // The TLS keys are refused rather than ignored, so a file asking for TLS is not run over SSH
    // unnoticed.
    for (const char* key : {"ftp-tls", "ftp-tls-fingerprint", "ftp-tls-ca-file"}) {
        if (settings.Has(key)) {
            *error = wxString::Format("%s needs ftp-protocol ftp, not sftp", key);
            return false;
        }
    }
    if (settings.Has("sftp-host-key")) {
        // The value is normalised before the format check; the error message quotes the text as
        // written.
        engine.sftp_host_key = SshHostKeyCheck::NormalizeHostKeyFingerprint(settings.Get("sftp-host-key"));
        if (!IsHostKeyFingerprint(engine.sftp_host_key)) {
            *error = wxString::Format("sftp-host-key must be a SHA-256 host key fingerprint as ssh-keygen -l prints "
                                      "it (SHA256:...), not %s",
                                      settings.Get("sftp-host-key"));
            return false;
        }
    }
    if (settings.Has("ssh-key-file")) {
        engine.ssh_key_file = settings.Get("ssh-key-file");
        if (!wxFileName::FileExists(engine.ssh_key_file)) {
            *error = wxString::Format("ssh-key-file %s is not a readable file", engine.ssh_key_file);
            return false;
        }
    }
    if (settings.Has("ssh-agent") && !ParseYesNo(settings.Get("ssh-agent"), &engine.ssh_agent)) {
        *error = wxString::Format("ssh-agent must be yes or no, not %s", settings.Get("ssh-agent"));
        return false;
    }
    return true;
}

bool ApplyFtpAccount(const unattended_settings& settings, engine_settings& engine, wxString* error)
{
    // Without this key, ftp_protocol keeps the value the engine settings already held. The
    // SSH-only keys are refused unless that protocol is SFTP.
    if (settings.Has("ftp-protocol") && !ParseFtpProtocol(settings.Get("ftp-protocol"), &engine.ftp_protocol)) {
        *error = wxString::Format("ftp-protocol must be ftp or sftp, not %s", settings.Get("ftp-protocol"));
        return false;
    }
    const bool sftp = engine.ftp_protocol == FtpProtocol::Sftp;
    if (!sftp) {
        for (const char* key : {"sftp-host-key", "ssh-key-file", "ssh-agent"}) {
            if (settings.Has(key)) {
                *error = wxString::Format("%s needs ftp-protocol sftp", key);
                return false;
            }
        }
    }
    const wxString port = settings.Get("ftp-port");
    // ftp_host, ftp_user and ftp_dir were set by the pre-fill step in ApplyUnattendedSettings, so
    // this check must run after it.
    const ftpaccount::Problem problem = ftpaccount::Check(engine.ftp_host, port, engine.ftp_user, engine.ftp_dir);
    if (problem) {
        *error = problem.message;
        return false;
    }
    engine.ftp_dir = ftpaccount::FolderFromText(engine.ftp_dir);
    ftpaccount::PortFromText(port, &engine.ftp_port);
    // An empty port falls back to the protocol's default port.
    if (port.empty()) engine.ftp_port = DefaultFtpPort(engine.ftp_protocol);
    // SFTP returns here, so the TLS keys below are read only for plain FTP.
    if (sftp) return ApplySshLogin(settings, engine, error);
    if (settings.Has("ftp-tls") && !ParseFtpTlsMode(settings.Get("ftp-tls"), &engine.ftp_tls)) {
        *error = wxString::Format("ftp-tls must be try, required or off, not %s", settings.Get("ftp-tls"));
        return false;
    }
    if (settings.Has("ftp-tls-fingerprint")) {
        engine.ftp_tls_fingerprint = NormalizeFingerprint(settings.Get("ftp-tls-fingerprint"));
        if (engine.ftp_tls_fingerprint.empty()) {
            *error = wxString::Format("ftp-tls-fingerprint must be a SHA-256 fingerprint (64 hex digits, \":\" "
                                      "between pairs allowed), not %s",
                                      settings.Get("ftp-tls-fingerprint"));
            return false;
        }
        // A pinned certificate only means something over TLS.
        if (engine.ftp_tls == FTP_TLS_OFF) {
            *error = "ftp-tls-fingerprint needs ftp-tls try or required, not off";
            return false;
        }
        // The off check above sees either the ftp-tls value just parsed or the earlier value. A
        // pinned fingerprint turns "try" into "required".
        engine.ftp_tls = FTP_TLS_REQUIRED;
    }
    return true;
}

// A whole number of seconds from 1 to a day; the key's default when not given.
bool ApplySeconds(const unattended_settings& settings, const char* key, long* seconds, wxString* error)
{
    // An absent key keeps the engine's current value. Text that ToLong rejects, such as "90s",
    // fails; "0" or "90000" is out of range; "90" is stored as 90.
    if (!settings.Has(key)) return true;
    long value = 0;
    if (!settings.Get(key).ToLong(&value) || value < 1 || value > 86400) {
        *error = wxString::Format("%s must be a number of seconds from 1 to 86400, not %s", key, settings.Get(key));
        return false;
    }
    *seconds = value;
    return true;
}

}  // namespace

wxString unattended_settings::Get(const wxString& key) const
{
    auto it = values.find(key);
    // A missing key reads as an empty string; callers use Has where absent and empty must differ.
    return it == values.end() ? wxString() : it->second;
}

bool ParseUnattendedSettings(const std::string& text, unattended_settings* settings, wxString* error)
{
    // Splitting on both CR and LF accepts either line ending; any empty tokens are dropped by the
    // blank-line test below.
    wxStringTokenizer lines(wxString::FromUTF8(text.c_str()), "\r\n");
    while (lines.HasMoreTokens()) {
        wxString line = lines.GetNextToken();
        line.Trim(true).Trim(false);
        // Only a line that starts with "#" is a comment; a "#" after a value stays part of that
        // value.
        if (line.empty() || line.StartsWith("#")) continue;
        wxString key;
        wxString value;
        if (!SplitLine(line, &key, &value) || !IsKnownKey(key)) {
            *error = wxString::Format("unknown setting: %s", line);
            return false;
        }
        // A repeated key overwrites the earlier one, so the last line wins.
        settings->values[key] = value;
    }
    return true;
}

bool ApplyUnattendedSettings(const unattended_settings& settings, engine_settings& engine, wxString* error)
{
    engine.ResetLocation();
    // The five pre-fill keys go through the pre-fill reader, so both read them alike.
    std::string prefill;
    for (const char* key : {"ftp-host", "ftp-user", "ftp-dir", "http-url", "local-dir"}) {
        // Produces one pre-fill line per key present, such as "ftp-host" followed by a blank and
        // the trimmed value.
        if (settings.Has(key)) prefill += std::string(key) + " " + std::string(settings.Get(key).utf8_str()) + "\n";
    }
    ApplyPrefill(prefill, engine);

    const wxString type = settings.Get("install-type");
    if (!type.empty() && type != "local" && type != "remote") {
        *error = wxString::Format("install-type must be local or remote, not %s", type);
        return false;
    }
    // Without install-type, the presence of ftp-host decides, so a file with only local-dir
    // installs locally.
    engine.remote = type.empty() ? settings.Has("ftp-host") : type == "remote";
    // Only the chosen branch is validated; keys of the other install type are accepted without
    // being checked.
    if (engine.remote ? !ApplyFtpAccount(settings, engine, error) : !ApplyLocalFolder(settings, engine, error))
        return false;

    // A name given here passes the folder dialog's rules; the package's own default only has to
    // stay one folder inside the target (it comes from the package, and may hold a blank).
    const bool valid = settings.Has("package-folder")
                           ? location::PackageFolderNameFromField(Trim(settings.Get("package-folder")),
                                                                  &engine.package_folder_name)
                           : engine.package_folder_name.empty() || platform::IsPlainName(engine.package_folder_name);
    if (!valid) {
        *error = Translate("Please enter a valid name for the package folder.\n") +
                 Translate("The name can be empty or a short string like 'my_folder'.");
        return false;
    }
    // Normalises engine.http_url, which the pre-fill step above already set from the http-url key.
    if (settings.Has("http-url")) engine.http_url = CWebServerCheck::NormaliseAddress(engine.http_url);
    if (settings.Has("web-user")) engine.http_user = settings.Get("web-user");
    if (settings.Has("upload-mode") && !ParseUploadMode(settings.Get("upload-mode"), &engine.upload_mode)) {
        *error = wxString::Format("upload-mode must be files, archive or auto, not %s", settings.Get("upload-mode"));
        return false;
    }
    // The connect timeout is checked first; if it fails, && skips http-timeout and *error keeps
    // the first reason.
    return ApplySeconds(settings, "http-connect-timeout", &engine.http_connect_timeout, error) &&
           ApplySeconds(settings, "http-timeout", &engine.http_timeout, error);
}
