#include "engine/web/CWebAddressSearch.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTestListener.h"
#include "engine/base/EngineCodes.h"
#include "engine/web/HelperRequests.h"
#include "ftp/CurlClient.h"
#include "platform/UrlEscaping.h"

#include <curl/curl.h>

CWebAddressSearch::CWebAddressSearch(CInstallerThread& worker, CTestListener* listener)
    : worker_(worker), listener_(listener)
{
}

wxString CWebAddressSearch::SearchHost(const wxString& ftp_host)
{
    // "Mid(at + 4)" skips the three letters and one separator after them, so "files.ftp.net" gives
    // Find 6 and leaves "net"; a host without "ftp" is probed unchanged.
    const int at = ftp_host.Find("ftp");
    if (at == wxNOT_FOUND) return ftp_host;
    return ftp_host.Mid(at + 4);
}

wxString CWebAddressSearch::DropFirstFolder(const wxString& path)
{
    // Dropping the leading "/" lets Find hit the slash that ends the first folder: "/A/B/" gives
    // "A/B/", slash 1, "B/", so "/B/"; "/A" has no further slash and gives "/".
    const wxString rest = path.Mid(1);
    const int slash = rest.Find('/');
    return "/" + (slash == wxNOT_FOUND ? wxString() : rest.Mid(slash + 1));
}

bool CWebAddressSearch::Run(const install_settings& settings, wxString* web_address)
{
    if (listener_ != nullptr) listener_->OnTestStage(TEST_STAGE_WEB_ADDRESS_SEARCH);
    wxString host_url;
    if (!FindHost(SearchHost(settings.ftp_host), settings, &host_url)) return Finish(false);

    wxString path = settings.ftp_dir;
    // A folder given relative to the login folder still starts the path on the web host.
    if (!path.StartsWith("/")) path.Prepend("/");
    // The probe is host URL, then the folder path, then the work folder and the ping script; only
    // the path part shrinks between tries.
    const wxString tail = settings.WorkDirPath(true) + "/" + settings.ping_script_name;
    wxString probe = host_url + path + tail;
    // Each miss drops the path's first folder; the search ends once only "/" would be left, so a
    // path of two levels is tried twice (the second time with "//" after the host).
    for (int tries = 0; tries < 64; ++tries) {
        // Example: ftp_dir "www/site/" becomes "/www/site/" and is probed first; after a miss the
        // path is "/site/", and the probe gets host + "/" + "/site/" + tail, while a hit stores
        // host + "/site/" with a single slash.
        if (Pings(probe, settings)) {
            *web_address = host_url + path;
            if (listener_ != nullptr) listener_->OnWebAddressFound(*web_address);
            return Finish(true);
        }
        // The loop stops when no folder is left to drop or the worker says not to keep going.
        if (path.empty() || path == "/" || !worker_.KeepGoing()) break;
        path = DropFirstFolder(path);
        // The host root alone is never probed.
        if (path == "/") break;
        probe = host_url + "/" + path + tail;
    }
    return Finish(false);
}

bool CWebAddressSearch::FindHost(const wxString& host, const install_settings& settings, wxString* host_url)
{
    // Candidates are tried in this order and the first that answers wins, even if a later one
    // would serve the folder.
    const wxString candidates[] = {"http://" + host, "http://www." + host, "http://ns." + host};
    for (const wxString& candidate : candidates) {
        if (!worker_.KeepGoing()) return false;
        CCurlClient client;
        BoundHelperRequests(client, settings, &worker_);
        std::string received;
        const int result = client.GetURL(candidate + "/QUORVEX_INSTALLER_URLTEST", received, true);
        // Any HTTP answer, a 404 included, shows the host is there.
        if (result != CURLE_COULDNT_RESOLVE_HOST && result != CURLE_COULDNT_CONNECT &&
            result != CURLE_OPERATION_TIMEDOUT) {
            *host_url = candidate;
            return true;
        }
    }
    return false;
}

bool CWebAddressSearch::Pings(const wxString& url, const install_settings& settings)
{
    CCurlClient client;
    BoundHelperRequests(client, settings, &worker_);
    std::string answer;
    // The request must succeed and the body must be exactly "pong"; trailing whitespace or an HTML
    // page fails.
    return client.GetURL(url + "?cmd=ping", answer, false) == CURLE_OK && answer == "pong";
}

bool CWebAddressSearch::Finish(bool found)
{
    // The listener is optional; the result is returned either way.
    if (listener_ != nullptr) listener_->OnTestResult(found);
    return found;
}
