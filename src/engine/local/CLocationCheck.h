#pragma once
// The local install location before the server test: the folder must be an absolute path and
// exist; a missing one is made, with every missing ancestor, once the user agrees. The install
// location page and the installation sequence (tarnwick-install) both ask this class, so both
// refuse the same folders with the same texts and write the same log line. Main thread.
#include <wx/string.h>

class install_log;

// What the folder allows.
enum LocationState : int {
    LOCATION_READY,         // it exists: the server test may run
    LOCATION_NOT_ABSOLUTE,  // refused: a relative path names no fixed place
    LOCATION_MISSING,       // it does not exist: ask whether to create it
};

// Why the location step ended without the server test.
enum LocationFailure : int {
    LOCATION_FAILED_NOT_ABSOLUTE,  // the path is not absolute
    LOCATION_FAILED_DECLINED,      // the folder does not exist and was not to be created
    LOCATION_FAILED_NOT_MADE,      // the folder or one of its ancestors could not be made
};

class CLocationCheck {
public:
    explicit CLocationCheck(const wxString& folder) : folder_(folder) {}

    LocationState Check() const;
    // "<folder> does not exist.\nWould you like to create this folder?", translated.
    wxString CreateQuestion() const;
    // Makes the folder and its missing ancestors. On failure writes "MKDIR failed:" with the
    // folder that could not be made and the system's reason to log, keeps them for
    // FailureText(LOCATION_FAILED_NOT_MADE) and returns false.
    bool Create(install_log& log);
    // The translated text that tells the user why the step ended.
    wxString FailureText(LocationFailure failure) const;

private:
    wxString folder_;
    wxString not_made_;  // the first folder that could not be made
    wxString reason_;    // the system's text for it
};
