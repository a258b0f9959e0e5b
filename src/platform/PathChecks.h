#pragma once
// Checks for names that come from a package and become parts of local paths. Pure functions.
#include <wx/string.h>

namespace platform {

// True for one plain path component: not empty, not "." or "..", no "/" or "\", no NUL, no
// drive colon. Such a name always stays inside the folder it is joined to.
bool IsPlainName(const wxString& name);

}  // namespace platform
