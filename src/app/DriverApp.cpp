/*
 * Implements the application object's start-up hook, which copies the command line and runs the
 * whole installer through DriverStartup, and its crash handler, which shows a fixed modal error
 * box.
 */
#include "app/DriverApp.h"

#include "app/DriverStartup.h"
#include "gui/GuiText.h"

#include <wx/msgdlg.h>

#include <vector>

bool DriverApp::OnInit()
{
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    DriverStartup startup;
    // The run's locale lands in locale_, so it outlives DriverStartup.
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
