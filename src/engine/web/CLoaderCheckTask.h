#pragma once
// Task 4: makes sure the Quorvex Loaders that encoded files need work on the server. Packages
// that need no web server or carry no encoded files, and servers that already run suitable
// Loaders, pass at once. Otherwise it makes the Loader folder, picks the download host that
// answers (asking the user when neither does), transfers the Loaders server to server or through
// this machine (CLoaderServerTransfer, CLoaderRelay; a local installation unpacks them,
// CLoaderDownload) and tests them with the encoded file they bring. Loaders that arrive but do
// not work end with the helper-page message (error 5, extra 1). Every way in which the check ends
// without done 5 reports error 5 first. Runs on the worker's thread.
#include "ftp/server_capabilities.h"
#include "state/install_settings.h"

#include <wx/string.h>

class CInstaller;
class CTaskContext;
class CInstallerThread;

class CLoaderCheckTask {
public:
    explicit CLoaderCheckTask(CInstallerThread& worker);
    // True when the Loaders are in place; the worker then reports done 5.
    bool Run();

    // Loaders present and either All binary set or a version above 2.3.
    static bool HasSuitableLoaders(const server_capabilities& caps, bool all_binary);

    // How often a step of the check may be tried: a question answered OK ("try again") every
    // time must not keep the worker for ever.
    static constexpr int kTries = 10;
    // A step was tried kTries times: the check ends with this report (error 5), so whoever waits
    // for the check learns that it ended.
    static void ReportTriesUsedUp(const CTaskContext& context);

private:
    wxString LoaderFolder() const;
    void MakeLoaderFolder();
    bool ChooseHost(wxString* host);
    bool HostAnswers(const wxString& host);
    bool Transfer(const wxString& host);
    bool TransferRemote(const wxString& host, wxString* error);
    bool TestLoaders();
    void ReportHelperPage();

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    server_capabilities caps_;
};
