#pragma once
// The configuration tool: a modal dialog that lists the package's configuration files with
// their state, lets the user edit each one in CEditor and opens the application in the browser.
// Reading and writing the files, the retries and the record belong to the engine's
// configuration chain (CConfigChain), which this dialog drives and whose questions it shows.
// While it is open its poster is the engine's listener; the reports arrive as engine events on
// the GUI thread. GUI thread.
#include "engine/run/CConfigChain.h"
#include "engine/run/CConfigFrontEnd.h"
#include "engine/base/CEngineEventPoster.h"

#include <wx/dialog.h>

#include <vector>

class CInstaller;
class package_description;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticBoxSizer;
class wxStaticText;

class CConfigurator : public wxDialog, private CConfigFrontEnd {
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

    // Starts reading the files as soon as the dialog runs. The title is the package name and " Configuration"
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
    bool Busy() const { return chain_.Busy(); }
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
    void MarkRows(const wxString& state);
    void Save();
    void Launch();
    bool AnyUnsaved() const;
    // Every ending goes through here: the chain's end (the configured step and the record),
    // then EndModal.
    void Finish(int result);

    // CConfigFrontEnd
    void TaskStarted(ConfigTask task) override;
    void ShowScriptOutput(const wxString& output) override;
    void OpenAddress(const wxString& address) override;
    void TaskDone(ConfigTask task) override;
    bool AskRetry(const wxString& text) override;
    bool AskPassword(wxString* password) override;
    void GaveUp() override;

    void OnItemActivated(wxListEvent& event);
    void OnSelectionChanged(wxListEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnLaunch(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    CInstaller* installer_;
    package_description* description_;
    CEngineEventPoster poster_{this};
    // Declared after the poster: it stops listening before the poster goes.
    CConfigChain chain_;
    std::vector<wxString> files_;
    std::vector<wxString> edited_;
    bool unsaved_ = false;
    bool close_after_save_ = false;
    // Closed from the title bar while a task ran: the tool closes once the task has ended.
    bool close_when_done_ = false;
    bool launch_after_save_ = false;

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
