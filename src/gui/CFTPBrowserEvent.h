#pragma once
// What the FTP folder browser's workers report to the dialog: one toolkit event type, told apart
// by the id (5001 listing done, 5002 connection result, 5003 folder made, 5004 request failed).
// Made on a worker thread and queued with wxQueueEvent; Clone copies the strings deeply, so
// nothing is shared between the threads.
#include "ftp/ParseListing.h"

#include <wx/event.h>
#include <wx/treebase.h>

#include <vector>

enum FTPBrowserEventId {
    FTP_BROWSER_LISTED = 5001,
    FTP_BROWSER_CONNECTED = 5002,
    FTP_BROWSER_FOLDER_MADE = 5003,
    FTP_BROWSER_FAILED = 5004,
};

class CFTPBrowserEvent : public wxEvent {
public:
    CFTPBrowserEvent(wxEventType type, int id);
    CFTPBrowserEvent(const CFTPBrowserEvent& other);
    wxEvent* Clone() const override { return new CFTPBrowserEvent(*this); }

    std::vector<ListingEntry> entries;  // 5001
    wxTreeItemId item;                  // 5001, 5004; the parent for 5003
    bool connected = false;             // 5002
    int connection = -1;                // 5002: -1 the main worker, 0..3 the extra ones
    wxString text;                      // 5002, 5004: the message; 5003: the new folder's name
    int result = 0;                     // 5004: the libcurl result
    bool shown = false;                 // 5004: the user is looking at the item
    // 5002 over SFTP when the server's host key was refused as unknown: its type and SHA-256
    // fingerprint, for the question whether to trust it.
    wxString hostKeyType;
    wxString hostKeyFingerprint;
    bool hostKeyChanged = false;  // 5002: refused, known_hosts lists another key for the server
};

wxDECLARE_EVENT(EVT_FTP_BROWSER, CFTPBrowserEvent);
