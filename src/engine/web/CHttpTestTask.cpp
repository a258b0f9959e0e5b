/*
 * Pings the ping script with one request and treats only the exact answer "pong" as success; any
 * other answer, a transport error or a timeout becomes error 7 with a message built from the HTTP
 * status. On success the test listener hears of it before the server-capabilities step runs with
 * the same copy of the settings. PingFailureMessage is static and reads only the settings it is
 * given, so it needs no worker.
 */
#include "engine/web/CHttpTestTask.h"

#include "engine/web/HelperRequests.h"
#include "engine/base/CInstallerThread.h"
#include "engine/web/CServerCapabilitiesStep.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/CTestListener.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/TaskReports.h"
#include "ftp/CurlClient.h"
#include "log/install_log.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"

CHttpTestTask::CHttpTestTask(CInstallerThread& worker) : worker_(worker) {}

bool CHttpTestTask::Run()
{
    CTaskContext& context = worker_.Context();
    // A copy of the settings, so the ping and the capabilities step see the same values for the
    // whole task.
    const install_settings settings = context.Settings();
    CCurlClient client;
    BoundHelperRequests(client, settings, &worker_);
    std::string answer;
    const int result = client.GetURL(settings.PingScriptUrl() + "?cmd=ping", answer, true);
    if (result != 0 || answer != "pong") {
        const int status = client.GetResponseCode();
        wxString message = PingFailureMessage(status, settings);
        // Only status 401 adds the login extra; every other failure leaves the page with no extra
        // action.
        int extra = status == kWebLoginStatus ? kExtraWebLoginNeeded : kNoExtra;
        // A server that takes the connection and never answers is not one that cannot be reached.
        if (client.HttpTimedOut()) {
            context.Log().Write("Ping failed: " + client.GetErrorText() + "\n");
            message = client.GetErrorText() + ".\n" +
                      Translate("Please check settings, check whether the server is available,\nand click Next to try again.");
            // A timeout replaces the status message and drops any login extra.
            extra = kNoExtra;
        }
        ReportErrorTo(context, ERROR_HTTP_TEST, message, false, extra);
        return false;
    }
    if (CTestListener* listener = worker_.TestListener()) listener->OnTestResult(true);
    CServerCapabilitiesStep(worker_, settings).Run();
    return true;
}

wxString CHttpTestTask::PingFailureMessage(int status, const install_settings& settings)
{
    // The folder named in the messages falls back to the work directory when no package folder
    // name is set.
    const wxString folder = settings.package_folder_name.empty() ? settings.work_dir : settings.package_folder_name;
    if (status >= 500 && status <= 599)
        return wxString::Format(Translate("A server error (code %i) was encountered\nwhile testing HTTP settings.\n\n"),
                                status) +
               Translate("Please check settings, then click Next to try again.");
    if (status == 403)
        return wxString::Format(Translate("The folder '%s' has been created, but access was denied to the folder\n"
                                          "by the web server.\n\n"),
                                folder) +
               Translate("Please check folder permissions on the target web server,\nthen click Next to retry.");
    if (status == 404) {
        // The address most often typed here is the package folder's own, one level too deep.
        const wxString& package = settings.package_folder_name;
        const wxString address = StripCredentials(settings.http_url);
        if (!package.empty() && address.Lower().EndsWith("/" + package.Lower() + "/")) {
            const wxString holder = address.Left(address.length() - package.length() - 1);
            return wxString::Format(Translate("The URL '%s' is the address of the package folder '%s' itself.\n\n"),
                                    address, package) +
                   wxString::Format(Translate("Please enter the URL of the folder that holds it, here '%s',\nthen "
                                              "click Next to retry."),
                                    holder);
        }
        return wxString::Format(
                   Translate("A folder '%s' has been created, but cannot be located\non the web server.\n\n"), folder) +
               Translate("Please enter the URL at which the web server shows the install location\n(the folder that "
                         "holds the package folder), then click Next to retry.");
    }
    // Any other status, including 0 when no answer came, is reported as an unreachable host.
    if (status == kWebLoginStatus) return kWebLoginNeededText;
    return wxString::Format(Translate("Unable to connect to the host '%s'\n"), settings.WebHost()) +
           Translate("Please check settings, check whether the server is available,\nand click Next to try again.");
}
