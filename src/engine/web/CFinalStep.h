#pragma once
// The end of an installation, after its last task, and the end of a configuration that the
// post-install script waits for: which step the end completes, the address of an interactive
// post-install script for the browser, and the installation record. The wizard's done page,
// the installation sequence (tarnwick-install) and the configuration tool all drive it, so a
// later run finds the same record whichever of them ended the installation. Main thread.
#include <wx/string.h>

class package_description;
struct engine_settings;
struct install_settings;

class CFinalStep {
public:
    // language: the current language code for the script's "?locale=" (empty for none).
    CFinalStep(engine_settings& settings, const package_description& description, const wxString& language)
        : settings_(settings), description_(description), language_(language)
    {
    }

    // The post-install script's address for the browser: the one the engine requests (see
    // CPostInstallTask::ScriptUrl), without the web user name and password.
    static wxString ScriptAddress(const install_settings& settings, const wxString& script, const wxString& language);

    // The installation ended (failed or not). Unless it failed, an interactive script that does
    // not wait for the configuration is the user's to run in the browser: with the web server
    // its step counts as done, and when installing (not only configuring) its address is
    // returned for the browser. Empty when there is nothing to open. The record is saved in
    // every case, so that a later run can continue a failed installation too.
    wxString Finish(bool failed, bool installing);

    // Task 9 saved the configuration files (done 10). A script that waited for them has run (the
    // engine requested it) or, interactive, is the user's to run now: its step counts as done
    // and, for the interactive one, its address is returned for the browser. The record keeps it.
    wxString ConfigurationSaved();

    void SaveRecord();

private:
    // The interactive script's address when the browser is to open it, else empty.
    wxString InteractiveScriptAddress() const;

    engine_settings& settings_;
    const package_description& description_;
    wxString language_;
};
