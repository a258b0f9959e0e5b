/*
 * Sends one delete-files request for all entries, with a bounded client that has no cancel check.
 */
#include "engine/web/DeleteScriptFiles.h"

#include "engine/web/HelperRequests.h"
#include "ftp/CurlClient.h"
#include "platform/UrlEscaping.h"

bool DeleteScriptFiles(const install_settings& settings, const std::vector<created_path>& entries)
{
    if (entries.empty()) return true;
    wxString paths;
    // Each path is escaped as a query value, and the paths are joined by ":" with none before the
    // first.
    for (const created_path& entry : entries) paths += (paths.empty() ? "" : ":") + EncodeQueryValue(entry.path);
    CCurlClient client;
    BoundHelperRequests(client, settings, nullptr);
    std::string answer;
    // Zero is curl's success code.
    return client.GetURL(settings.SetupScriptUrl() + "?cmd=delete-files&paths=" + paths, answer, true) == 0;
}
