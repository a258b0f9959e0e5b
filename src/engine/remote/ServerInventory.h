#pragma once
// What is below the package folder on the server, learned from the server itself: the driver's
// unpack helper, placed in the work folder for this alone, answers the size and SHA-256 of every
// plain file (in pages, so PHP's time limit never cuts the answer; the work folder and links left
// out), and is removed again whatever the outcome. Where no web address works or the helper
// fails, the FTP listings of the package folder's tree give sizes only.
//
// Names from the server are outside input: a name that is absolute, climbs out with "..", holds a
// control character or a backslash, or lies in the work folder is refused (and logged, escaped).
// A link listed by FTP is never followed and never counts as a file of the installation; it is
// kept in Links(), so that nothing is written where one is.
//
// The helper's word is checked against FTP's: Confirm lists the folders of the files a plan would
// touch, and a file whose size there differs from the helper's (or that FTP shows as a link, or
// not at all) loses the helper's digest (or its entry). Those folders are listed at once over
// several connections, and their listings stay for the upgrade that follows (TakeListings).
// Runs on the worker's thread.
#include "engine/remote/FtpFolderListing.h"
#include "state/file_inventory.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class CInstallerThread;
class CTaskContext;

class CServerInventory {
public:
    enum class Source { None, Helper, FtpListing };

    CServerInventory(CInstallerThread& worker, const install_settings& settings);

    // Reads the inventory into *present. False when cancelled or when neither way gave one.
    bool Read(file_inventory* present);
    Source From() const { return from_; }
    // Links found by the FTP listings (paths below the package folder).
    const std::set<wxString>& Links() const { return links_; }

    // Checks the entries of paths against the FTP listings of their folders; returns how many
    // disagreed (each logged and mended in *present as described above).
    int Confirm(const std::vector<wxString>& paths, file_inventory* present);
    // The listings Confirm had, by folder below the package folder ("" for itself); a folder that
    // could not be listed is not among them. Leaves none behind.
    std::map<wxString, std::map<wxString, ftp_listed>> TakeListings() { return std::move(listings_); }

private:
    bool ReadFromHelper(file_inventory* present);
    bool ReadFromListings(file_inventory* present);
    wxString FolderPath(const wxString& below) const;

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    Source from_ = Source::None;
    std::set<wxString> links_;
    std::map<wxString, std::map<wxString, ftp_listed>> listings_;
};

// True for a path below the package folder that may be taken from the server: "/"-separated
// parts, none empty, "." or "..", no leading "/", no drive prefix, no backslash or control
// character, and not inside the work folder named work_name.
bool InventoryPathAllowed(const wxString& path, const wxString& work_name);

// The helper's inventory lines ("SIZE SHA256 PATH") added to *present; a line whose path is not
// allowed is left out and counted in *refused. False on a line that does not read.
bool ParseHelperInventory(const std::string& text, const wxString& work_name, file_inventory* present,
                          int* refused);
