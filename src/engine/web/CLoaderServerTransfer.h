#pragma once
// Server-to-server Loader transfer: the setup script on the web server fetches the Loader archive
// from the download host itself and unpacks it into the Loader folder, streaming "(done/total)"
// markers while it downloads; the last complete marker becomes the code-5 progress report.
// Outcome markers of the answer decide what follows ("TAR ERROR", "INSTALLER-FAIL" with
// "LOADERS NOT AVAILABLE" or "OPEN-URL-READ", "404 Not Found"); most failures set the progress
// flag that makes the next attempt use the client relay. Runs on the worker's thread.
#include "ftp/server_capabilities.h"
#include "ftp/CurlClient.h"
#include "ftp/TransferListener.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class CInstaller;
class CTaskContext;
class CInstallerThread;

class CLoaderServerTransfer : public CTransferListener {
public:
    CLoaderServerTransfer(CInstallerThread& worker, const install_settings& settings,
                          const server_capabilities& caps, const wxString& primary_host);

    // True when the script reported no failure. On failure *error holds the text for the log:
    // "DONE" when a message was shown already, "CURLE_ABORTED_BY_CALLBACK" after a cancel.
    bool Run(const wxString& host, wxString* error);

    // The last complete "(done/total)" marker of text; false when there is none yet.
    static bool LastMarker(const std::string& text, int64_t* done, int64_t* total);

    bool OnProgress(double download_total, double downloaded, double upload_total, double uploaded,
                    const wxString& path, int item, int count) override;
    void OnTransferDone(int) override {}
    void OnTransferStage(int) override {}

private:
    enum class Outcome { Success, Failed, Repeat };
    Outcome Attempt(const wxString& host, wxString* error);
    Outcome RequestFailed(const wxString& url, wxString* error);
    Outcome InstallerFailed(const std::string& answer, wxString* error);
    Outcome ScriptMissing(const wxString& url, wxString* error);
    wxString TemporaryFile() const;

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    server_capabilities caps_;
    wxString primary_host_;
    CCurlClient client_;
};
