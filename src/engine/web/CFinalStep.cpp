/*
 * Decides, at the end of an installation or of a configuration save, whether the post-install step
 * counts as done and which script address the browser gets, then writes the installation record.
 * Finish and ConfigurationSaved both end in SaveRecord, whichever branch they take.
 */
#include "engine/web/CFinalStep.h"

#include "engine/web/CPostInstallTask.h"
#include "ftp/FTPSettings.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
#include "state/engine_settings.h"
#include "state/install_records.h"
#include "state/install_settings.h"

wxString CFinalStep::ScriptAddress(const install_settings& settings, const wxString& script, const wxString& language)
{
    return StripCredentials(CPostInstallTask::ScriptUrl(settings, script, language));
}

wxString CFinalStep::InteractiveScriptAddress() const
{
    // Without the web server no address is given, so Finish with installing true still returns
    // empty then.
    if (description_.post_install_script().empty() || !settings_.http_enabled) return wxString();
    return ScriptAddress(TakeSettings(settings_), description_.post_install_script(), language_);
}

wxString CFinalStep::Finish(bool failed, bool installing)
{
    wxString address;
    if (!failed && description_.post_install_interactive() && !description_.post_install_after_config()) {
        if (settings_.http_enabled) settings_.steps.post_install_script = true;
        if (installing) address = InteractiveScriptAddress();
    }
    SaveRecord();
    return address;
}

wxString CFinalStep::ConfigurationSaved()
{
    wxString address;
    if (description_.post_install_after_config()) {
        // A script the engine itself requested is marked first; only one it did not request and
        // that is interactive goes to the browser, and only with the web server.
        if (CPostInstallTask::MarksStep(description_, TakeSettings(settings_))) {
            settings_.steps.post_install_script = true;
        } else if (description_.post_install_interactive() && settings_.http_enabled) {
            settings_.steps.post_install_script = true;
            address = InteractiveScriptAddress();
        }
    }
    SaveRecord();
    return address;
}

void CFinalStep::SaveRecord()
{
    install_records records;
    records.Open(settings_, description_);
    records.Save(!IsActiveMode());
}
