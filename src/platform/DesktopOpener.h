#pragma once
// The "open" verb: hands a file, folder or web address to the desktop's default application
// (xdg-open here). The program is started directly with the target as its one argument, never
// through a shell, so a name can never become a command. The environment variable
// TARNWICK_OPENER names another program to use instead (tests record what would be opened).
// Safe to call from any thread; it does not wait for the viewer.
#include <wx/string.h>

#include <functional>

namespace platform {

// True when the opener program could be started. A target that starts with "-" is refused.
bool OpenWithDesktop(const wxString& target);

// The same, and finished(ok) is called once the opener has ended, on a thread of its own: ok
// when it ended with status 0 (it handed the target to a viewer). Not called when this returns
// false. xdg-open ends with another status when the desktop has no program for the target.
bool OpenWithDesktop(const wxString& target, std::function<void(bool ok)> finished);

}  // namespace platform
