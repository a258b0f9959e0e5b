/*
 * Turns raw FTP LIST output into maps from name to entry, for one folder or for many at once.
 * ListFtpFolder fetches a listing, splits it into lines and parses each one. It keeps links,
 * folders and plain files with a known size. ListFtpFolders gives each folder a result slot with
 * the same index, and CFtpParallel fills those slots.
 */
#include "engine/remote/FtpFolderListing.h"

#include "engine/remote/FtpParallel.h"
#include "ftp/ParseListing.h"
#include "ftp/URLPath.h"

#include <curl/curl.h>

#include <string>

bool ListFtpFolder(CCurlClient& client, const wxString& login_url, const wxString& folder,
                   std::map<wxString, ftp_listed>* entries, wxString* error)
{
    std::string listing;
    // An empty folder lists the login URL itself; any other folder is URL-encoded and ends in '/'
    // so its contents are listed.
    const wxString url = folder.empty() ? login_url : login_url + URLPath(folder) + "/";
    if (client.GetFullListing(url, listing, 120, true) != CURLE_OK) {
        *error = client.GetErrorText();
        return false;
    }
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        // A CRLF line end loses its '\r' so the name does not carry it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const ListingLine parsed = ParseListingLine(line);
        if (!parsed.parsed || parsed.name == "." || parsed.name == "..") continue;
        ftp_listed entry;
        if (parsed.type == 'l') entry.kind = ftp_listed::Kind::Link;
        else if (parsed.type == 'd') entry.kind = ftp_listed::Kind::Folder;
        else if (parsed.type == '-' && parsed.size >= 0) entry.size = parsed.size;
        else continue;
        (*entries)[wxString::FromUTF8(parsed.name.c_str())] = entry;
    }
    return true;
}

std::vector<ftp_folder_listing> ListFtpFolders(CFtpParallel& parallel, const wxString& login_url,
                                               const std::vector<wxString>& folders, bool* ran)
{
    std::vector<ftp_folder_listing> listings(folders.size());
    *ran = parallel.Run(folders.size(), [&](CCurlClient& client, std::size_t i) {
        ftp_folder_listing& slot = listings[i];
        slot.listed = ListFtpFolder(client, login_url, folders[i], &slot.entries, &slot.error);
    });
    return listings;
}
