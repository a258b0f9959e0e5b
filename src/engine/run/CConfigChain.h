#pragma once
// The configuration tool's tasks in their order, with their retry rules and the saving of the
// installation record:
//
//   Start           -> read the files (task 8)
//   Save(contents)  -> write them (task 9; it may run the post-install script the package defers
//                      to the configuration)
//   the worker has ended (the poster's ENGINE_EVENT_TASK_ENDED), after all its reports:
//     done 9 / 10      -> the stored contents are taken over; after saving, a script output is
//                         shown and an interactive deferred script is opened in the browser
//     error 242 / 243  -> the FTP password was refused: asked again; given, the same task runs
//                         again; refused, the tool gives up
//     other errors     -> their texts (each once) and "Retry?": Yes runs the same task again,
//                         No gives up
//   Finish(cancelled) -> unless cancelled, when every file is configured: the step
//                        product_configured and the installation record
//
// A task may report several errors (saving over FTP reports one per file): they are gathered
// until its worker has ended and answered with one question.
//
// The tool implements CConfigFrontEnd and drives the chain like this:
//
//   CEngineEventPoster poster(this);
//   CConfigChain chain(installer, description, *this);
//   Bind(EVT_ENGINE_REPORT, [&](CEngineEvent& e) { chain.HandleEvent(e); });
//   chain.Start(poster);
//
// Threads: everything here runs on the tool's thread; the workers report to the poster, which
// queues the reports to the tool.
#include "engine/run/CConfigFrontEnd.h"
#include "engine/remote/ConfigFileState.h"

#include <wx/string.h>

#include <vector>

class CEngineEvent;
class CEngineEventPoster;
class CInstaller;
class package_description;

class CConfigChain {
public:
    CConfigChain(CInstaller& installer, const package_description& description, CConfigFrontEnd& front_end);
    // Waits for a task still running (a save cut short could leave a file half written), then
    // stops listening.
    ~CConfigChain();
    CConfigChain(const CConfigChain&) = delete;
    CConfigChain& operator=(const CConfigChain&) = delete;

    // Registers reports as the installer's listener and reads the files. reports must queue to
    // the thread that calls HandleEvent and outlive the chain.
    void Start(CEngineEventPoster& reports);
    // Writes contents (one text per configuration file, in the package's order).
    void Save(const std::vector<wxString>& contents);
    // One queued report.
    void HandleEvent(const CEngineEvent& event);
    // The tool ends: unless cancelled and when every file is configured, the installation is
    // marked configured and its record saved.
    void Finish(bool cancelled);

    // A task runs (or its end has not been handled yet).
    bool Busy() const { return running_; }
    // The files' contents as last read or written, one per configuration file.
    const std::vector<wxString>& Stored() const { return stored_; }
    // The state of file index when its text is edited.
    ConfigFileState StateOf(std::size_t index, const wxString& edited) const;
    // True once the files were read and every one differs from its default.
    bool AllConfigured() const;
    // True when file index can be edited and saved without changing bytes the user never touched.
    bool Editable(std::size_t index) const;
    // The address of the application's launch page without user name and password; empty when
    // there is nothing to launch (no launch page, no web server needed, no web address).
    wxString LaunchAddress() const;

private:
    struct failure {
        int code;
        wxString text;
    };

    void StartTask(ConfigTask task);
    void TaskEnded();
    void Succeeded();
    void Failed();

    CInstaller& installer_;
    const package_description& description_;
    CConfigFrontEnd& front_;
    CEngineEventPoster* reports_ = nullptr;
    std::vector<wxString> digests_;
    std::vector<wxString> stored_;
    std::vector<wxString> to_save_;
    ConfigTask task_ = CONFIG_READ;
    bool running_ = false;
    bool loaded_ = false;  // the files were read at least once
    bool done_ = false;
    wxString script_output_;
    std::vector<failure> failures_;
};
