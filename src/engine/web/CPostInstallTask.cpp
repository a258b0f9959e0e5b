/*
 * Runs the package's post-install script over HTTP. Run takes the package description and a copy
 * of the settings from the task context, and uses MarksStep to decide whether a request is due. It
 * builds the address with ScriptUrl and CurrentLanguage and returns the script's answer text in
 * output. A failed request is logged and reported, and leaves output empty.
 */
#include "engine/web/CPostInstallTask.h"

#include "engine/web/HelperRequests.h"
#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/ScriptAnswer.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"
#include "log/install_log.h"

#include <wx/intl.h>

CPostInstallTask::CPostInstallTask(CInstallerThread& worker) : context_(worker.Context()) {}

wxString CPostInstallTask::ScriptUrl(const install_settings& settings, const wxString& script,
                                     const wxString& language)
{
    wxString path = script;
    // Backslashes become slashes first: script "bin\post.php" with folder "pkg" gives WebUrl() +
    // "pkg/bin/post.php".
    path.Replace("\\", "/");
    const wxString folder = settings.package_folder_name.empty() ? wxString() : settings.package_folder_name + "/";
    wxString url = settings.WebUrl() + EncodeSpaces(folder + path);
    if (!language.empty()) url += "?locale=" + EncodeQueryValue(language);
    return url;
}

wxString CPostInstallTask::CurrentLanguage()
{
    const wxLocale* locale = wxGetLocale();
    return locale != nullptr ? locale->GetCanonicalName() : wxString();
}

bool CPostInstallTask::MarksStep(const package_description& description, const install_settings& settings)
{
    // Also true when there is no script at all, which is why Run tests for an empty script itself
    // before relying on this.
    return description.post_install_script().empty() ||
           (!description.post_install_interactive() && settings.http_enabled);
}

bool CPostInstallTask::Run(wxString& output)
{
    output.clear();
    const package_description& description = context_.Description();
    const install_settings settings = context_.Settings();
    // A request goes out only for a non-empty, non-interactive script with http_enabled; every
    // other case succeeds with empty output.
    if (description.post_install_script().empty() || !MarksStep(description, settings)) return true;

    const wxString url = ScriptUrl(settings, description.post_install_script(), CurrentLanguage());
    context_.Log().Write("Executing non-interactive post-install script at " + StripCredentials(url) + "\n");
    CCurlClient client;
    BoundHelperRequests(client, settings, &context_.Worker());
    std::string answer;
    if (client.GetURL(url, answer, true) != 0) {
        context_.Log().Write("Unable to execute post-install script: " + client.GetErrorText() + "\n");
        ReportErrorTo(context_, ERROR_LOADER, Translate("Unable to execute post-install script:\n") + client.GetErrorText(), false);
        return false;
    }
    output = AnswerText(answer);
    return true;
}
