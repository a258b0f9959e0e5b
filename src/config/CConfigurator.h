#pragma once
// The configuration tool: a modal dialog that lists the package's configuration files with
// their state, reads them through the engine (task 8), lets the user edit each one in CEditor,
// writes them back (task 9, which may run the deferred post-install script) and opens the
// application in the browser. While it is open it is the engine's listener; done and error
// reports arrive as engine events on the GUI thread. Ending with anything but Cancel while every
// file differs from the package's default marks the installation configured and saves its
// record. GUI thread.
#include "engine/base/CEngineEventPoster.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <vector>

class CEngineEvent;
class CInstaller;
class package_description;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticBoxSizer;
class wxStaticText;

class CConfigurator : public wxDialog {
public:
    enum {
        ID_CONFIGURATOR = 10065,
        ID_LIST = 10066,
        ID_HELP = 10012,
        ID_APPLY = 10001,
        ID_LAUNCH = 10067,
        ID_CLOSE = 10002,
        ID_EDITOR = 10069,
        ID_LOGIN = 10022,
    };

    // Starts reading the files at once. The title is the package name and " Configuration"
    // whatever title says.
    CConfigurator(wxWindow* parent, CInstaller* installer, package_description* description,
                  wxWindowID id = ID_CONFIGURATOR, const wxString& title = wxString(),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // Waits for a task still running, then stops listening.
    ~CConfigurator() override;

    // The row's state as shown, the edited texts, and whether a task runs (controls disabled).
    wxString StateShown(long row) const;
    const std::vector<wxString>& EditedContents() const { return edited_; }
    bool Busy() const { return busy_; }
    wxListCtrl* FileList() const { return list_; }
    wxStaticBoxSizer* AccountBox() const { return account_box_; }
    wxStaticText* UserLabel() const { return user_label_; }
    wxStaticText* TargetText() const { return target_text_; }

    // Double click on a row.
    void EditFile(long row);

private:
    void CreateControls();
    void FillList();
    void EnableControls(bool enable);
    void RefreshStates();
    void StartTask(int task);
    void MarkRows(const wxString& state);
    void Save();
    void Launch();
    void OpenInBrowser(const wxString& path);
    bool AnyUnsaved() const;
    bool AllConfigured() const;
    // Every ending goes through here: the configured step and the record, then EndModal.
    void Finish(int result);
    void Retry(int code);

    void OnEngineDone(CEngineEvent& event);
    void OnEngineError(CEngineEvent& event);
    void OnErrorTimer(wxTimerEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnLaunch(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    struct failure {
        int code;
        wxString text;
    };

    CInstaller* installer_;
    package_description* description_;
    CEngineEventPoster poster_{this};
    std::vector<wxString> files_;
    std::vector<wxString> digests_;
    std::vector<wxString> stored_;
    std::vector<wxString> edited_;
    bool unsaved_ = false;
    bool close_after_save_ = false;
    bool launch_after_save_ = false;
    bool busy_ = false;
    // A failing save reports once per file; the reports are gathered until the worker has
    // ended and then answered with one question.
    std::vector<failure> failures_;
    wxTimer failure_timer_;

    wxListCtrl* list_ = nullptr;
    wxStaticBoxSizer* account_box_ = nullptr;
    wxStaticText* user_label_ = nullptr;
    wxStaticText* user_text_ = nullptr;
    wxStaticText* target_text_ = nullptr;
    wxButton* help_ = nullptr;
    wxButton* apply_ = nullptr;
    wxButton* launch_ = nullptr;
    wxButton* close_ = nullptr;

    wxDECLARE_CLASS(CConfigurator);
};
