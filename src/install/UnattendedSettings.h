#pragma once
// The settings file of tarnwick-install: lines of key and value in the pre-fill format (key, a
// blank, the value; "key=value" is read the same), with the pre-fill keys ("ftp-host",
// "ftp-user", "ftp-dir", "http-url", "local-dir") and "install-type", "ftp-port",
// "package-folder", "web-user", "upload-mode" (files, archive or auto), "http-connect-timeout" and
// "http-timeout" (seconds, 1 to 86400: the bounds of every request to a helper script, for
// connecting and for going without a byte of the answer; 20 and 120 when not given), and for FTP
// over TLS
// "ftp-tls" (try, required, off), "ftp-tls-fingerprint" (the SHA-256 fingerprint of a certificate
// to accept although it does not verify) and "ftp-tls-ca-file" (authorities to trust besides the
// system's; applied by the caller). The values are checked and normalised by the rules the wizard's
// pages apply, so the engine gets what the pages would have given it. Main thread.
#include "state/engine_settings.h"

#include <wx/string.h>

#include <map>

struct unattended_settings {
    std::map<wxString, wxString> values;  // key -> trimmed value, as read
    bool Has(const wxString& key) const { return values.count(key) != 0; }
    wxString Get(const wxString& key) const;
};

// Parses the text of a settings file. False with *error naming the line for an unknown key.
bool ParseUnattendedSettings(const std::string& text, unattended_settings* settings, wxString* error);

// Puts the settings into the engine's: install type (remote when not given and "ftp-host" is),
// local folder (absolute, separators unified, one at the end), FTP account (user and host
// required, folder relative with "/" at the end, port from its leading digits), package folder
// name (the folder dialog's rules; also applied to the package's own default), web address (as
// the web server page normalises it), web user, upload mode (files, archive or auto) and the
// helper requests' bounds. False with *error, in the pages' words, when a value is refused.
bool ApplyUnattendedSettings(const unattended_settings& settings, engine_settings& engine, wxString* error);

