#pragma once
// What the configuration chain (CConfigChain) tells the configuration tool: the chain decides
// which task runs, when it runs again and what is saved; the tool only shows and asks.
//
// Threads: every call comes on the tool's own thread, from inside a CConfigChain call
// (Start, Save, HandleEvent). The questions are answered before the call returns.
#include <wx/string.h>

// The two tasks of the configuration tool.
enum ConfigTask : int {
    CONFIG_READ,  // fetch the configuration files (task 8)
    CONFIG_SAVE,  // write them back, and run a post-install script the package defers (task 9)
};

class CConfigFrontEnd {
public:
    virtual ~CConfigFrontEnd() = default;

    // The task started (again): the files show "downloading..." or "saving...", the controls
    // wait until TaskDone or the end.
    virtual void TaskStarted(ConfigTask task) = 0;
    // What the post-install script run after saving printed; shown before TaskDone follows.
    virtual void ShowScriptOutput(const wxString& output) = 0;
    // Opens a web address (without user name and password) in the user's browser.
    virtual void OpenAddress(const wxString& address) = 0;
    // The task ended well: the stored contents (CConfigChain::Stored) are those of the files now.
    virtual void TaskDone(ConfigTask task) = 0;
    // The task failed: text (translated, ending in the question "Retry?") asks whether to run it
    // again. True: Yes.
    virtual bool AskRetry(const wxString& text) = 0;
    // The server refused the FTP password: asks for it again. False when the user cancels.
    virtual bool AskPassword(wxString* password) = 0;
    // The user declined to run the failed task again: the tool ends with Cancel.
    virtual void GaveUp() = 0;
};
