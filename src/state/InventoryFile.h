#pragma once
// A file inventory kept on disk: one line per file, "<sha256>\t<size>\t<path>", the path last
// with "\" written "\\" and a line break "\n", so that any name survives. Written to a new file
// beside the target and renamed over it, so a reader sees the old list or the new one, never half
// of one. Any thread; callers of one path take care of their own order.
#include "state/file_inventory.h"

#include <wx/string.h>

bool SaveInventoryFile(const wxString& path, const file_inventory& inventory);
// False, with inventory empty, when the file is missing or not of this form, or names a path
// that would leave the folder it is below ("..", absolute, a drive prefix).
bool LoadInventoryFile(const wxString& path, file_inventory& inventory);
