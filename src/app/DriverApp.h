#pragma once
// The driver's application object. Its start-up hook runs the whole installer (DriverStartup);
// the program ends when the modal windows have closed, without entering the toolkit's event
// loop: OnRun only hands back the exit status (the toolkit gives a start-up hook that answers
// false the status -1, which the stub would pass on for every run). Main thread.
#include <wx/app.h>
#include <wx/intl.h>

#include <memory>

class DriverApp : public wxApp {
public:
    // Starts the toolkit. Without a display it cannot start: one line on stderr then says so
    // and names tarnwick-install (instead of the toolkit's own complaint), and NoDisplay()
    // becomes true.
    bool Initialize(int& argc, wxChar** argv) override;
    static bool NoDisplay();

    bool OnInit() override;
    int OnRun() override { return exit_status_; }
    // An exception that escapes start-up: the crash message, then the program ends.
    void OnUnhandledException() override;

    static void ShowCrashMessage();

private:
    std::unique_ptr<wxLocale> locale_;
    int exit_status_ = 1;
};
