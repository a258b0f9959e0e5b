#pragma once
// The server test's decisions that need no server: what a failure tells the user and which
// field it is about, the question before installing into a folder in use, and the encryption
// the installation is held to once the connection stood. The wizard's FTP account page and the
// installation sequence (tarnwick-install) use the same words. Pure functions; any thread.
#include "engine/base/EngineCodes.h"
#include "engine/remote/FtpAccountRules.h"
#include "state/FtpTlsMode.h"

#include <wx/string.h>

namespace servertest {

struct Diagnosis {
    ftpaccount::Field field = ftpaccount::Field::None;
    wxString text;  // translated, ready to show (the password not yet hidden)
};

// The failure of part kind with the libcurl result and its cause as the worker reported them.
// Inside the folder the user reads what the account may not do, followed by the server's last
// reply; the other kinds come worded by the worker and are shown as they are.
Diagnosis Diagnose(ServerTestFailure kind, int curl_result, const wxString& cause);

// The question before installing into an install target that holds files already.
wxString ClashQuestion(const wxString& package_folder);

// The encryption the installation is held to after the connection stood: a server that
// answered AUTH TLS with a good certificate is held to TLS for the rest of the installation and
// in its record; otherwise the mode stays.
FtpTlsMode TlsAfterConnection(FtpTlsMode mode, FtpEncryption encryption);

}  // namespace servertest
