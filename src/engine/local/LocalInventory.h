#pragma once
// The target's side of a local upgrade: size and SHA-256 of the files of interest below the
// package folder, read without following a link. A name where a link or anything but a plain
// file stands (itself, or a folder on its way) is listed with a digest no file can have, so it
// counts as changed and nothing is read or written through it. Runs on the task's worker.
#include "state/file_inventory.h"

#include <wx/string.h>

#include <functional>
#include <set>

namespace platform {
class ConfinedFolder;
}

// target: the install location; package: the package folder below it with "/" at its end (""
// when the package goes straight into the target), itself checked for links like the rest.
// paths: "/"-separated below the package folder, as are the result's. keep_going is asked
// between files; false from it ends the listing early (the result is then incomplete).
file_inventory LocalInventory(const platform::ConfinedFolder& target, const wxString& package,
                              const std::set<wxString>& paths, const std::function<bool()>& keep_going = {});

// The digest given to a name that is not a plain file reached without links.
extern const char kNotAPlainFile[];
