#pragma once
// Every request to a helper script on the web server (the package's scripts, the driver's own
// unpack helper) and to the Loader hosts goes through a client prepared here: the bounds of the
// task's settings (connecting, and going without a byte of the answer), and the worker's cancel
// flag, which aborts a request at once, in the middle of a wait too. A web server that never
// answers then ends the task within the bound, and a cancel or a signal is not held up by it.
// Called on the worker's thread before the client's first request.
class CCurlClient;
class CPausableThread;
struct install_settings;

// worker may be null (no cancel; the bounds still apply).
void BoundHelperRequests(CCurlClient& client, const install_settings& settings, CPausableThread* worker);
