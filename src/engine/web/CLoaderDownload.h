#pragma once
// The Loader archive fetched by the driver itself (client relay and local installations): "info"
// for its size, then "dl" with code-5 progress, saved as "quorvex-loaders.tar.gz" in a private
// temporary folder of its own (unique name, owner-only), which goes when this object goes.
// The archive is downloaded code: an entry name that is absolute or holds ".." refuses the whole
// archive, so nothing lands outside the package folder. Runs on the worker's thread.
#include "ftp/server_capabilities.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

class CInstaller;
class CTaskContext;
class CInstallerThread;
class archive;
struct archive_entry;

class CLoaderDownload {
public:
    CLoaderDownload(CInstallerThread& worker, const install_settings& settings, const server_capabilities& caps);
    ~CLoaderDownload();
    CLoaderDownload(const CLoaderDownload&) = delete;
    CLoaderDownload& operator=(const CLoaderDownload&) = delete;

    // Fetches the archive from host. False with *error set (possibly empty: an info answer that
    // does not start with the size), "CURLE_ABORTED_BY_CALLBACK" after a cancel.
    bool Download(const wxString& host, wxString* error);
    // Writes each entry below local folder + package folder (local installations).
    bool UnpackLocally(wxString* error);
    // Calls visit for each entry with its data stream open, in archive order. False when the
    // archive cannot be read, an entry name is unsafe or visit returns false; *error tells why
    // unless visit set it.
    bool ForEachEntry(const std::function<bool(const archive_entry&, archive&)>& visit, wxString* error);
    // The total size of the archive's entries; -1 when it cannot be read or is unsafe.
    int64_t EntriesSize(wxString* error);

    // "uname=...&php=...&ts=...&gzip=1&attempt=0" of the info and dl requests.
    static wxString Query(const server_capabilities& caps);

private:
    bool Fetch(const wxString& url, std::string* data, wxString* error);
    bool SaveArchive(const std::string& data, wxString* error);
    bool CheckNames(wxString* error);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    server_capabilities caps_;
    wxString folder_;        // the private temporary folder, empty until made
    wxString archive_path_;  // folder_ + "/quorvex-loaders.tar.gz"
};
