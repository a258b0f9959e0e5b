/*
 * An error message box whose send check box and Retry label depend on its constructor arguments
 * and on two process-wide atomic flags. The constructor builds the controls, and then ApplyRules
 * hides or relabels them and marks the report as offered. As a result, only the first CErrorDlg
 * constructed in a run can show the check box, whether or not that dialog was allowed to send.
 * Each button is bound to a lambda; OK and Cancel go through Close, which records the check box
 * before ending the dialog.
 */
#include "report/CErrorDlg.h"

#include "report/DriverIcon.h"
#include "gui/DialogFit.h"
#include "gui/GuiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <atomic>

namespace {
// Set by every construction and read by later ones. It is atomic so that reads and writes from
// different threads do not race.
std::atomic<bool> g_report_offered{false};
std::atomic<bool> g_report_question_asked{false};
}  // namespace

bool CErrorDlg::ReportOffered() { return g_report_offered; }
bool CErrorDlg::ReportQuestionAsked() { return g_report_question_asked; }
void CErrorDlg::MarkReportQuestionAsked() { g_report_question_asked = true; }

void CErrorDlg::ResetRunFlagsForTesting()
{
    g_report_offered = false;
    g_report_question_asked = false;
}

CErrorDlg::CErrorDlg(wxWindow* parent, std::function<void()> view_log, bool allow_send, bool allow_retry,
                     const wxString& message, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxDialog(parent, ID_DIALOG, title, pos, size, style), view_log_(std::move(view_log)), allow_send_(allow_send)
{
    CreateControls(message);
    ApplyRules(allow_retry);
    SizeToContent(*this, size);
    // The log button does nothing when no viewer was passed.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (view_log_) view_log_(); }, ID_VIEW_LOG);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(wxID_OK); }, ID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(wxID_CANCEL); }, ID_CANCEL);
}

void CErrorDlg::CreateControls(const wxString& message)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    message_ = new wxStaticText(this, wxID_STATIC, Tr("Error Text"));
    message_->SetLabel(message);
    column->Add(message_, 1, wxEXPAND | wxALL, 10);

    send_box_ = new wxCheckBox(this, ID_SEND, Tr("Send log of error (no sensitive information transferred)"));
    send_box_->SetValue(true);
    column->Add(send_box_, 0, wxLEFT | wxRIGHT, 10);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    view_log_button_ = new wxButton(this, ID_VIEW_LOG, Tr("View Log"));
    ok_button_ = new wxButton(this, ID_OK, Tr("OK"));
    cancel_button_ = new wxButton(this, ID_CANCEL, Tr("Cancel"));
    row->Add(view_log_button_, 0, wxALL, 5);
    row->AddStretchSpacer();
    row->Add(ok_button_, 0, wxALL, 5);
    row->Add(cancel_button_, 0, wxALL, 5);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
}

void CErrorDlg::ApplyRules(bool allow_retry)
{
    // A report offered by an earlier dialog overrides allow_send, so SendOffered is false for
    // every later dialog.
    if (g_report_offered) allow_send_ = false;
    // The log can always be viewed (a question that lets the task try again, too); only the
    // offer to send it is once per run.
    if (!allow_send_) {
        send_box_->Hide();
        // Clearing the hidden box makes SendRequested false even though the user never saw the
        // box.
        send_box_->SetValue(false);
    }
    if (allow_retry) {
        ok_button_->SetLabel(Tr("Retry"));
    } else {
        cancel_button_->Hide();
    }
    ok_button_->SetDefault();
    // Set even when sending was not allowed, so the first dialog uses up the offer either way.
    g_report_offered = true;
    SetDriverIcon(*this);
    Layout();
}

wxString CErrorDlg::MessageText() const { return message_->GetLabel(); }

void CErrorDlg::Close(int code)
{
    // Read before the dialog ends, so SendRequested reflects the box at closing. This works for
    // modal use and for a dialog shown without ShowModal, where the code is only stored and the
    // window is hidden.
    send_requested_ = send_box_->GetValue();
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}
