#pragma once
// Task 10 (and the end of task 9 when the package defers it): requests the package's
// post-install script once over HTTP, with "?locale=" and the current language code when there
// is one; its answer is the script's output. An interactive script, or a package without a web
// server, needs no request. Runs on the worker's thread; it changes no live setting: whoever
// handles its done report marks the step post_install_script when MarksStep says so.
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CTaskContext;
class package_description;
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
    // Whether a successful run completes the step post_install_script: the package has no script,
    // or the script was requested (not interactive, and the web server is used).
    static bool MarksStep(const package_description& description, const install_settings& settings);

private:
    CTaskContext& context_;
};
