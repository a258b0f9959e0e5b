#include "ftp/FTPSettings.h"

#include <atomic>

#include <curl/curl.h>

namespace {
// Atomics cost nothing here and keep readers on other threads well defined.
std::atomic<bool> g_activeMode{false};
std::atomic<bool> g_chmodPathQuoting{true};
bool g_libraryInitialised = false;  // main thread only
}  // namespace

bool SetActiveMode(bool active) { return g_activeMode.exchange(active); }
bool IsActiveMode() { return g_activeMode.load(); }

bool SetChmodPathQuoting(bool quote) { return g_chmodPathQuoting.exchange(quote); }
bool IsChmodPathQuoting() { return g_chmodPathQuoting.load(); }

bool InitCurlLibrary()
{
    if (g_libraryInitialised) return true;
    g_libraryInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return g_libraryInitialised;
}

void CleanupCurlLibrary()
{
    if (!g_libraryInitialised) return;
    curl_global_cleanup();
    g_libraryInitialised = false;
}
