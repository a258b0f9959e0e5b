#pragma once
// The client relay ("server --> client --> server"): after a failed server-to-server attempt it
// has the setup script empty the Loader folder, downloads the Loader archive to this machine
// (CLoaderDownload) and uploads its entries one by one by FTP below the package folder, with
// code-5 progress. Uploaded Loader files are recorded to stay after the tidy. Runs on the
// worker's thread.
#include "ftp/server_capabilities.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CTaskContext;
class CInstallerThread;

class CLoaderRelay {
public:
    CLoaderRelay(CInstallerThread& worker, const install_settings& settings, const server_capabilities& caps);

    // True when every entry was uploaded; otherwise *error tells why (possibly empty).
    bool Run(const wxString& host, wxString* error);

private:
    void EmptyLoaderFolder();

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    server_capabilities caps_;
};
