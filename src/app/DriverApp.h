#pragma once
// The driver's application object. Its start-up hook runs the whole installer (DriverStartup)
// and always answers false: the program ends when the modal windows have closed, without
// entering the toolkit's event loop. Main thread.
#include <wx/app.h>
#include <wx/intl.h>

#include <memory>

class DriverApp : public wxApp {
public:
    bool OnInit() override;
    // An exception that escapes start-up: the crash message, then the program ends.
    void OnUnhandledException() override;

    static void ShowCrashMessage();

private:
    std::unique_ptr<wxLocale> locale_;
};
