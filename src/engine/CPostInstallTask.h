#pragma once
// Task 10 (and the end of task 9 when the package defers it): requests the package's
// post-install script once over HTTP, with "?locale=" and the current language code when there
// is one; its answer is the script's output. Packages without a script mark the step at once;
// an interactive script, or a package without a web server, needs no request. Runs on the
// worker's thread.
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CInstallerThread;

class CPostInstallTask {
public:
    explicit CPostInstallTask(CInstallerThread& worker);
    // True when the script ran or needed no request; output receives the script's answer.
    // A failed request is reported as error 5.
    bool Run(wxString& output);

    // Request base + package folder + "/" + script path (blanks as "%20"), then "?locale=" +
    // language when language is not empty.
    static wxString ScriptUrl(const install_settings& settings, const wxString& script, const wxString& language);
    // The language of the locale in use (such as de_DE); empty without one.
    static wxString CurrentLanguage();

private:
    CInstaller& owner_;
};
