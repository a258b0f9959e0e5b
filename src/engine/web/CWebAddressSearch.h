#pragma once
// The web address search at the end of a remote server test (task 2): from the FTP host name it
// finds a reachable web host ("http://" + host, then "www." and "ns." in front), then pings the
// work folder's ping script under the FTP folder path, dropping the path's first folder after
// each miss, because FTP accounts often start above the web server's document root.
// Runs on the worker's thread; reports OnTestStage 84 and OnTestResult to the test listener.
#include "state/install_settings.h"

#include <wx/string.h>

class CCurlClient;
class CInstallerThread;
class CTestListener;

class CWebAddressSearch {
public:
    CWebAddressSearch(CInstallerThread& worker, CTestListener* listener);

    // True when the ping script answered; *web_address is then host URL + path ("/" at the end)
    // and goes to the listener (OnWebAddressFound); OnTestResult carries the same outcome.
    bool Run(const install_settings& settings, wxString* web_address);

    // The host to probe: an FTP host name holding "ftp" loses everything up to 4 characters after
    // the start of the first "ftp" ("ftp.example.com" -> "example.com").
    static wxString SearchHost(const wxString& ftp_host);
    // The path with its first folder dropped ("/A/B/" -> "/B/", "/B/" -> "/").
    static wxString DropFirstFolder(const wxString& path);

private:
    bool FindHost(const wxString& host, const install_settings& settings, wxString* host_url);
    bool Pings(const wxString& url, const install_settings& settings);
    bool Finish(bool found);

    CInstallerThread& worker_;
    CTestListener* listener_;
};
