#pragma once
// Process-wide FTP settings read by every CCurlClient. They are changed only while no transfer
// runs (the browser's and the engine's connection tests settle them before the upload pool
// starts); any thread may read them.

// On: data connections use PORT on the control connection's address ("active mode").
// Off (default): EPSV, then PASV. Returns the previous value.
bool SetActiveMode(bool active);
bool IsActiveMode();

// On (default): "SITE chmod " puts the path between double quotes. The engine's permission test
// turns it off when only the bare form works on the server. Returns the previous value.
bool SetChmodPathQuoting(bool quote);
bool IsChmodPathQuoting();

// curl_global_init(CURL_GLOBAL_ALL) once, on the main thread before any client exists; a second
// call does nothing. Cleanup undoes it at exit when it was done.
bool InitCurlLibrary();
void CleanupCurlLibrary();
