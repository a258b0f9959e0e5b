#include "app/DriverApp.h"

#include "app/DriverStartup.h"
#include "platform/NoDisplay.h"
#include "gui/GuiText.h"

#include <wx/log.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace {
std::atomic<bool> g_no_display{false};
}  // namespace

bool DriverApp::Initialize(int& argc, wxChar** argv)
{
    const bool logging = wxLog::EnableLogging(false);
    const bool started = wxApp::Initialize(argc, argv);
    wxLog::EnableLogging(logging);
    if (!started) {
        g_no_display = true;
        const std::string installation = argc > 1 ? std::string(wxString(argv[1]).utf8_str()) : std::string();
        std::fprintf(stderr, "tarnwick-driver: %s\n", platform::NoDisplayMessage(installation).c_str());
    }
    return started;
}

bool DriverApp::NoDisplay() { return g_no_display; }

bool DriverApp::OnInit()
{
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    DriverStartup startup;
    exit_status_ = startup.Run(args, locale_);
    return true;  // on to OnRun, which returns the status without running the event loop
}

void DriverApp::OnUnhandledException() { ShowCrashMessage(); }

void DriverApp::ShowCrashMessage()
{
    wxMessageBox(Tr("This installer has encountered a problem and must close.\n\nPlease contact the provider of "
                    "this installer, quoting your\nmachine specification and operating system."),
                 Tr("Setup"), wxOK | wxICON_ERROR);
}
