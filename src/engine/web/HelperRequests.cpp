#include "engine/web/HelperRequests.h"

#include "engine/base/CPausableThread.h"
#include "ftp/CurlClient.h"
#include "state/install_settings.h"

void BoundHelperRequests(CCurlClient& client, const install_settings& settings, CPausableThread* worker)
{
    client.SetHttpLimits(settings.http_connect_timeout, settings.http_timeout);
    // TestDestroy, not KeepGoing: a pause must not park the thread inside libcurl's callback.
    if (worker != nullptr) client.SetCancelCheck([worker] { return worker->TestDestroy(); });
}
