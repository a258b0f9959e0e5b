#pragma once
// Item progress of the pool's removal and permission jobs. Called on the pool's threads under
// the pool's item-progress lock (one call at a time); implementations only post reports.
#include <wx/string.h>

class CPoolItemListener {
public:
    virtual ~CPoolItemListener() = default;
    // After each removed item: the items still to go after this one, the pool's file count, the
    // item's file name ("" for a folder), the items done including this one, all items.
    virtual void OnItemRemoved(int remaining, int file_count, const wxString& name, int done, int all) {}
    // After each item whose permission was set or skipped: its path, the items done before it,
    // all items.
    virtual void OnPermissionItem(const wxString& path, int done_before, int all) {}
};
