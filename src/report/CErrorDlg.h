#pragma once
// Shows a task's failure: the message, "View Log", and (once per run) a check box offering to
// send the log to the installer's provider. With allow_retry it asks Retry or Cancel instead.
// GUI thread; shown modally; ShowModal gives 5100 (OK or Retry) or 5101 (Cancel).
#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxCheckBox;
class wxStaticText;

class CErrorDlg : public wxDialog {
public:
    enum { ID_DIALOG = 10075, ID_VIEW_LOG = 10076, ID_OK = 10077, ID_SEND = 10078, ID_CANCEL = 10079 };

    // view_log opens the run's log for viewing (the log's ViewLog).
    CErrorDlg(wxWindow* parent, std::function<void()> view_log, bool allow_send, bool allow_retry,
              const wxString& message, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 100), long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    bool SendOffered() const { return allow_send_; }
    wxString MessageText() const;
    // The check box's value when the dialog was closed.
    bool SendRequested() const { return send_requested_; }

    // Process-wide: only the first error dialog of a run offers the report, and only the first
    // message carries the question about sending it. Never reset in a run.
    static bool ReportOffered();
    static bool ReportQuestionAsked();
    static void MarkReportQuestionAsked();
    // Tests run several "runs" in one process.
    static void ResetRunFlagsForTesting();

private:
    void CreateControls(const wxString& message);
    void ApplyRules(bool allow_retry);
    void Close(int code);

    std::function<void()> view_log_;
    bool allow_send_;
    bool send_requested_ = false;
    wxStaticText* message_ = nullptr;
    wxCheckBox* send_box_ = nullptr;
    wxButton* view_log_button_ = nullptr;
    wxButton* ok_button_ = nullptr;
    wxButton* cancel_button_ = nullptr;
};
