#pragma once
// The entries of one folder's FTP listing (LIST -a) with their kind and size, as the remote
// checks read them: a plain file counts by its size, a link is reported as a link (never a file
// of the installation, never followed), "." and ".." and lines that do not read are left out.
// Runs on the calling (worker) thread.
#include "ftp/CurlClient.h"

#include <wx/string.h>

#include <map>
#include <vector>

struct ftp_listed {
    enum class Kind { File, Folder, Link };
    Kind kind = Kind::File;
    long long size = -1;
};

// folder: path below the login folder ("" for the login folder itself). False when the listing
// could not be had (*error gets the client's text).
bool ListFtpFolder(CCurlClient& client, const wxString& login_url, const wxString& folder,
                   std::map<wxString, ftp_listed>* entries, wxString* error);

class CFtpParallel;

// One folder's listing as ListFtpFolders hands it back.
struct ftp_folder_listing {
    bool listed = false;  // false: the listing could not be had (error says why)
    std::map<wxString, ftp_listed> entries;
    wxString error;
};

// The listings of folders (paths below the login folder), taken at once over the connections of
// parallel; the result has one slot per folder, in their order. *ran false when cancelled (some
// slots are then left unlisted).
std::vector<ftp_folder_listing> ListFtpFolders(CFtpParallel& parallel, const wxString& login_url,
                                               const std::vector<wxString>& folders, bool* ran);
