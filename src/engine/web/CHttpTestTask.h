#pragma once
// Task 6: pings the ping script at the web address and, when it answers, gathers the server's
// capabilities through the helper scripts (CServerCapabilitiesStep). A failed ping is told to the
// page as error 7 with a message chosen by the HTTP status (for 401 the extra
// kExtraWebLoginNeeded, after which the page asks for the web user name and password). Runs on the worker's thread.
#include "state/install_settings.h"

#include <wx/string.h>

class CInstallerThread;

class CHttpTestTask {
public:
    explicit CHttpTestTask(CInstallerThread& worker);

    // True when the ping succeeded (OnTestResult true was sent and the capabilities step ran);
    // the worker then reports done 7. False after error 7 was reported.
    bool Run();

    // The HTTP status of a web server that asks for a login.
    static constexpr int kWebLoginStatus = 401;

    // The message of a failed ping for its HTTP status (0 when there was no answer).
    static wxString PingFailureMessage(int status, const install_settings& settings);

private:
    CInstallerThread& worker_;
};
