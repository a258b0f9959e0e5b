/*
 * Maps upload modes to their names and back through one table, so both directions use the same
 * spellings.
 */
#include "state/UploadMode.h"

namespace {

struct NamedMode {
    UploadMode mode;
    const char* name;
};

const NamedMode kModes[] = {{UploadMode::Files, "files"}, {UploadMode::Archive, "archive"}, {UploadMode::Auto, "auto"}};

}  // namespace

wxString UploadModeName(UploadMode mode)
{
    for (const NamedMode& named : kModes)
        if (named.mode == mode) return named.name;
    // A value missing from the table is named "auto", the default mode.
    return "auto";
}

bool ParseUploadMode(const wxString& text, UploadMode* mode)
{
    // The trimmed copy is compared case-blind, so " Archive " parses; on no match *mode is left as
    // it was.
    wxString name = text;
    name.Trim(true).Trim(false);
    for (const NamedMode& named : kModes) {
        if (name.IsSameAs(named.name, false)) {
            *mode = named.mode;
            return true;
        }
    }
    return false;
}
