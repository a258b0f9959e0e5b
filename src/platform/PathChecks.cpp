/*
 * Rejects empty, "." and ".." names, and any name that contains a separator, a colon or NUL.
 */
#include "platform/PathChecks.h"

namespace platform {

bool IsPlainName(const wxString& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (wxUniChar c : name)
        if (c == '/' || c == '\\' || c == ':' || c == 0) return false;
    return true;
}

}  // namespace platform
