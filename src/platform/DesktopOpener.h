#pragma once
// The "open" verb: hands a file, folder or web address to the desktop's default application
// (xdg-open here). The program is started directly with the target as its one argument, never
// through a shell, so a name can never become a command. The environment variable
// TARNWICK_OPENER names another program to use instead (tests record what would be opened).
// Safe to call from any thread; it does not wait for the viewer.
#include <wx/string.h>

namespace platform {

// True when the opener program could be started. A target that starts with "-" is refused.
bool OpenWithDesktop(const wxString& target);

}  // namespace platform
