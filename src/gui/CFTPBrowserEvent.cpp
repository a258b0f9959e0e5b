/*
 * Defines the browser's event type and the copy that Clone makes: every wxString member is copied
 * with Clone, and so is each listing entry's name, so an event queued from a worker thread carries
 * strings of its own.
 */
#include "gui/CFTPBrowserEvent.h"

wxDEFINE_EVENT(EVT_FTP_BROWSER, CFTPBrowserEvent);

CFTPBrowserEvent::CFTPBrowserEvent(wxEventType type, int id) : wxEvent(id, type) {}

CFTPBrowserEvent::CFTPBrowserEvent(const CFTPBrowserEvent& other)
    : wxEvent(other),
      item(other.item),
      connected(other.connected),
      connection(other.connection),
      text(other.text.Clone()),
      result(other.result),
      shown(other.shown),
      hostKeyType(other.hostKeyType.Clone()),
      hostKeyFingerprint(other.hostKeyFingerprint.Clone()),
      hostKeyChanged(other.hostKeyChanged)
{
    entries.reserve(other.entries.size());
    // Entries are rebuilt one at a time so that each name can be cloned; rawName and kind are
    // assigned as they are.
    for (const ListingEntry& entry : other.entries) {
        ListingEntry copy;
        copy.name = entry.name.Clone();
        copy.rawName = entry.rawName;
        copy.kind = entry.kind;
        entries.push_back(copy);
    }
}
