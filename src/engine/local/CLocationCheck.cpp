/*
 * Serves the install location step: Check classifies the folder, Create makes it with its
 * ancestors, and FailureText builds the user's text from what Create kept.
 */
#include "engine/local/CLocationCheck.h"

#include "engine/local/LocalDisk.h"
#include "log/install_log.h"
#include "translation/Translate.h"

#include <wx/filename.h>

namespace {
// The log keeps the English text; the user reads its translation.
const char* const kNotMadeText = wxTRANSLATE("Unable to create folder:\n");
}  // namespace

LocationState CLocationCheck::Check() const
{
    // A relative path is refused before existence is checked, so "build" never counts as ready
    // even when it exists below the current folder.
    if (!wxFileName(folder_).IsAbsolute()) return LOCATION_NOT_ABSOLUTE;
    if (!wxFileName::DirExists(folder_)) return LOCATION_MISSING;
    return LOCATION_READY;
}

wxString CLocationCheck::CreateQuestion() const
{
    return wxString::Format(Translate("%s does not exist.\n"), folder_) + Translate("Would you like to create this folder?");
}

bool CLocationCheck::Create(install_log& log)
{
    // Cleared first, so FailureText never shows a folder from an earlier attempt.
    not_made_.clear();
    reason_.clear();
    if (localdisk::MakeFolderPath(folder_, &not_made_, &reason_)) return true;
    log.Write("MKDIR failed:\n" + wxString(kNotMadeText) + not_made_ + "\n" + reason_ + "\n");
    return false;
}

wxString CLocationCheck::FailureText(LocationFailure failure) const
{
    switch (failure) {
        case LOCATION_FAILED_NOT_ABSOLUTE:
            return Translate("Please enter an absolute path.");
        case LOCATION_FAILED_DECLINED:
            return wxString::Format(Translate("%s does not exist.\n"), folder_);
        case LOCATION_FAILED_NOT_MADE:
            // The folder and reason text that follows the switch is also what any value not
            // handled above gets.
            break;
    }
    return Translate(kNotMadeText) + not_made_ + "\n" + reason_;
}
