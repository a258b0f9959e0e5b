/*
 * Shows a dialog listing the package's configuration files with their state, lets the user edit
 * each one in a text editor, save the edits and open the launch address. Reading and saving go
 * through chain_, which is started once the dialog's loop runs and receives the engine's report
 * events posted to the dialog. edited_ holds one text per entry of files_ and is refilled from
 * chain_.Stored() after each task. While a task runs, the list and buttons are disabled and a wait
 * cursor shows. close_after_save_, close_when_done_ and launch_after_save_ carry a pending close
 * or launch until TaskDone.
 */
#include "config/CConfigurator.h"

#include "config/CEditor.h"
#include "config/ConfigStateText.h"
#include "config/EditorText.h"
#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "gui/CHTTPAuthDlg.h"
#include "gui/GuiText.h"
#include "gui/HelpPage.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "report/DriverIcon.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_CLASS(CConfigurator, wxDialog);

namespace {
// The help page number of the configuration tool (the wizard's pages are 1 to 10).
const int kHelpTopic = 11;
}  // namespace

// The title argument is not used: the caption is the package name, a space and the translated word
// Configuration.
CConfigurator::CConfigurator(wxWindow* parent, CInstaller* installer, package_description* description,
                             wxWindowID id, const wxString& /*title*/, const wxPoint& pos, const wxSize& size,
                             long style)
    : wxDialog(parent, id, description->package_name() + " " + Tr("Configuration"), pos, size, style),
      installer_(installer),
      description_(description),
      chain_(*installer, *description, *this)
{
    SetDriverIcon(*this);
    files_ = description_->config_files();
    // edited_ has one entry per entry of files_, starting empty, and list rows are indexed the
    // same way, so a row number is also an index into both vectors.
    edited_.assign(files_.size(), wxString());

    CreateControls();
    FillList();
    // Engine report events reaching this dialog are handed to the chain.
    Bind(EVT_ENGINE_REPORT, [this](CEngineEvent& event) { chain_.HandleEvent(event); });
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CConfigurator::OnItemActivated, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CConfigurator::OnSelectionChanged, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CConfigurator::OnSelectionChanged, this, ID_LIST);
    Bind(wxEVT_BUTTON, &CConfigurator::OnHelp, this, ID_HELP);
    Bind(wxEVT_BUTTON, &CConfigurator::OnApply, this, ID_APPLY);
    Bind(wxEVT_BUTTON, &CConfigurator::OnLaunch, this, ID_LAUNCH);
    Bind(wxEVT_BUTTON, &CConfigurator::OnClose, this, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &CConfigurator::OnCloseWindow, this);

    // Read once the dialog runs (inside ShowModal's loop), so that an ending asked for at once
    // ends that loop.
    CallAfter([this] { chain_.Start(poster_); });
}

// The chain waits for a task still running and stops listening.
CConfigurator::~CConfigurator() = default;

void CConfigurator::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxPanel(this, wxID_ANY);
    header->SetBackgroundColour(*wxWHITE);
    auto* header_row = new wxBoxSizer(wxHORIZONTAL);
    header_row->Add(new wxStaticBitmap(header, wxID_ANY, DriverIconBitmap(32)), 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    auto* header_texts = new wxBoxSizer(wxVERTICAL);
    wxString welcome = Tr("Welcome to the *** configuration tool");
    // The placeholder *** in the translated text becomes the package name, so every translation
    // must keep it.
    welcome.Replace("***", description_->package_name());
    auto* title = new wxStaticText(header, wxID_ANY, welcome);
    title->SetFont(wxFont(wxFontInfo(12).Bold().FaceName("Tahoma")));
    title->SetInitialSize();  // the minimum size taken at creation was the normal font's
    header_texts->Add(title, 0, wxBOTTOM, 4);
    header_texts->Add(new wxStaticText(header, wxID_ANY,
                                       Tr("Double-click an item below to edit, then click Apply to commit changes")));
    header_row->Add(header_texts, 1, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    header->SetSizer(header_row);
    column->Add(header, 0, wxEXPAND);

    auto* items = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Items to configure"));
    list_ = new wxListCtrl(items->GetStaticBox(), ID_LIST, wxDefaultPosition, wxSize(-1, 110),
                           wxLC_REPORT | wxLC_SINGLE_SEL);
    list_->InsertColumn(0, Tr("Item"));
    list_->InsertColumn(1, Tr("State"));
    items->Add(list_, 1, wxEXPAND | wxALL, 5);
    column->Add(items, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    // The settings are taken once here: the box's caption, the user shown and the target are fixed
    // when the controls are made.
    const install_settings settings = installer_->TakeSettings();
    account_box_ = new wxStaticBoxSizer(wxVERTICAL, this, settings.remote ? Tr("FTP Settings") : Tr("Install Folder"));
    wxWindow* box = account_box_->GetStaticBox();
    // Two columns, label and value, with 4 pixels between rows and 8 between columns; the value
    // column takes the extra width.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    user_label_ = new wxStaticText(box, wxID_ANY, Tr("User:"));
    user_text_ = new wxStaticText(box, wxID_ANY, settings.ftp_user);
    grid->Add(user_label_);
    grid->Add(user_text_);
    grid->Add(new wxStaticText(box, wxID_ANY, Tr("Target:")));
    // The address without the account's name and password, or the local folder.
    target_text_ = new wxStaticText(box, wxID_ANY, settings.remote ? settings.FtpDirUrl() : settings.local_dir);
    grid->Add(target_text_);
    // For a local installation only the Target row stays visible, showing the local folder.
    if (!settings.remote) {
        user_label_->Hide();
        user_text_->Hide();
    }
    account_box_->Add(grid, 0, wxEXPAND | wxALL, 5);
    column->Add(account_box_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    help_ = new wxButton(this, ID_HELP, Tr("Help"));
    apply_ = new wxButton(this, ID_APPLY, Tr("Apply"));
    launch_ = new wxButton(this, ID_LAUNCH, Tr("Launch"));
    close_ = new wxButton(this, ID_CLOSE, Tr("Close"));
    buttons->Add(help_, 0, wxRIGHT, 5);
    buttons->AddStretchSpacer();
    for (wxButton* button : {apply_, launch_, close_}) buttons->Add(button, 0, wxLEFT, 5);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);

    // Never smaller than its contents in any language; the size asked for when that is larger.
    const wxSize asked = GetSize();
    SetSizerAndFit(column);
    // Each side keeps the larger of the asked and fitted sizes, e.g. asked 400x300 and fitted
    // 460x280 give 460x300.
    SetSize(wxSize(std::max(asked.x, GetSize().x), std::max(asked.y, GetSize().y)));
}

void CConfigurator::FillList()
{
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // Row i shows only the file name of files_[i] read as a Unix path, e.g. "conf/site.ini"
        // shows "site.ini"; every row starts as downloading until the first read ends.
        const long row = list_->InsertItem(static_cast<long>(i), wxFileName(files_[i], wxPATH_UNIX).GetFullName());
        list_->SetItem(row, 1, Tr("downloading..."));
    }
}

wxString CConfigurator::StateShown(long row) const { return list_->GetItemText(row, 1); }

void CConfigurator::MarkRows(const wxString& state)
{
    for (long row = 0; row < list_->GetItemCount(); ++row) list_->SetItem(row, 1, state);
}

// Help is never touched here, so it stays usable while a task runs.
void CConfigurator::EnableControls(bool enable)
{
    list_->Enable(enable);
    close_->Enable(enable);
    apply_->Enable(enable);
    // Launch needs both enabling and a non-empty launch address from the chain.
    launch_->Enable(enable && !chain_.LaunchAddress().empty());
}

// Recomputes unsaved_ from scratch: it becomes true when any file's state, judged by the chain
// against that file's edited text, is Unsaved.
void CConfigurator::RefreshStates()
{
    unsaved_ = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const ConfigFileState state = chain_.StateOf(i, edited_[i]);
        unsaved_ = unsaved_ || state == ConfigFileState::Unsaved;
        list_->SetItem(static_cast<long>(i), 1, StateText(state));
    }
    // Each column gets the wider of its contents and its header: autosize to contents, remember
    // that width, autosize with the header, and widen back if the header fit came out narrower.
    for (int column = 0; column < 2; ++column) {
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int contents = list_->GetColumnWidth(column);
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        if (list_->GetColumnWidth(column) < contents) list_->SetColumnWidth(column, contents);
    }
}

bool CConfigurator::AnyUnsaved() const { return unsaved_; }

void CConfigurator::TaskStarted(ConfigTask task)
{
    // Every row shows the task under way and all controls but Help stay disabled until TaskDone
    // refreshes the states and enables them again.
    MarkRows(task == CONFIG_READ ? Tr("downloading...") : wxString("saving..."));
    EnableControls(false);
    SetCursor(wxCursor(wxCURSOR_WAIT));
}

// The chain is handed the whole edited_ vector, one text per file.
void CConfigurator::Save() { chain_.Save(edited_); }

// The chain is told whether the ending is a cancel before the dialog ends; without a modal loop
// the result code is kept and the dialog is only hidden.
void CConfigurator::Finish(int result)
{
    chain_.Finish(result == wxID_CANCEL);
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void CConfigurator::OpenAddress(const wxString& address) { platform::OpenWithDesktop(address); }

void CConfigurator::Launch()
{
    // With unsaved edits and the answer Yes, the launch waits for the save: launch_after_save_
    // makes TaskDone call Launch again after unsaved_ has been recomputed. With No it launches at
    // once.
    if (AnyUnsaved()) {
        const int answer = wxMessageBox(Tr("A configuration file has not been saved to the server.\n") +
                                            Tr("Save file before launch?"),
                                        description_->package_name(), wxYES_NO | wxICON_QUESTION, this);
        if (answer == wxYES) {
            launch_after_save_ = true;
            Save();  // the done report launches
            return;
        }
    }
    const wxString address = chain_.LaunchAddress();
    if (!address.empty()) OpenAddress(address);
}

void CConfigurator::EditFile(long row)
{
    // Ignored for a row outside edited_ and while a task runs.
    if (row < 0 || row >= static_cast<long>(edited_.size()) || Busy()) return;
    const std::size_t index = static_cast<std::size_t>(row);
    if (!chain_.Editable(index) || !EditorText::Editable(edited_[index])) {
        // Showing it would change bytes the user never touched when it is saved.
        wxMessageBox(wxString::Format(Tr("The file %s is not UTF-8 text.\nIt cannot be edited here without "
                                         "changing it."),
                                      files_[index]),
                     description_->package_name(), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    CEditor editor(this, ID_EDITOR, Tr("Editor"), wxDefaultPosition, wxSize(800, 500),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    editor.SetValue(edited_[index]);
    // Cancel leaves the text as it was; the states are refreshed either way, so an edit back to
    // the stored text is no longer counted as unsaved.
    if (editor.ShowModal() == wxID_OK) edited_[index] = editor.GetValue();
    RefreshStates();
    apply_->SetFocus();
    EnableControls(true);
    if (AnyUnsaved()) apply_->SetFocus();
}

void CConfigurator::ShowScriptOutput(const wxString& output)
{
    SetCursor(wxNullCursor);
    wxMessageBox(output, description_->package_name(), wxOK, this);
}

// When the user chose to apply before closing, the dialog ends as soon as the save task reports
// done, without refreshing the rows.
void CConfigurator::TaskDone(ConfigTask task)
{
    SetCursor(wxNullCursor);
    if (close_after_save_) {
        Finish(wxID_OK);
        return;
    }
    // The edits are replaced by the texts the chain now holds, so after each read or save every
    // row is compared against fresh stored text.
    edited_ = chain_.Stored();
    RefreshStates();
    EnableControls(true);
    // A window close put off while the task ran is carried out now along the Close button's path,
    // which may still ask about unsaved edits.
    if (close_when_done_) {
        close_when_done_ = false;
        wxCommandEvent close(wxEVT_BUTTON, ID_CLOSE);
        OnClose(close);
        return;
    }
    // Only a save asked for by Launch launches here; any other ending moves the focus to Launch.
    if (task == CONFIG_SAVE && launch_after_save_) {
        launch_after_save_ = false;
        Launch();
    } else {
        launch_->SetFocus();
    }
}

// The wait cursor is cleared before asking; Yes means try again.
bool CConfigurator::AskRetry(const wxString& text)
{
    SetCursor(wxNullCursor);
    return wxMessageBox(text, GetTitle(), wxYES_NO | wxICON_WARNING, this) == wxYES;
}

// False when the login dialog is not confirmed; password is written only on OK.
bool CConfigurator::AskPassword(wxString* password)
{
    SetCursor(wxNullCursor);
    CHTTPAuthDlg login(this, installer_, description_, true, ID_LOGIN, wxString(), wxDefaultPosition, wxSize(400, 300),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    if (login.ShowModal() != wxID_OK) return false;
    *password = login.GetPassword();
    return true;
}

// Ends the dialog as a cancel, as Finish reports it to the chain.
void CConfigurator::GaveUp() { Finish(wxID_CANCEL); }

void CConfigurator::OnItemActivated(wxListEvent& event) { EditFile(event.GetIndex()); }

void CConfigurator::OnSelectionChanged(wxListEvent& event)
{
    // A selection change re-enables the controls only when no task runs; Skip leaves the list its
    // own handling.
    if (!Busy()) EnableControls(true);
    event.Skip();
}

void CConfigurator::OnHelp(wxCommandEvent&)
{
    OpenHelpPage(this, *installer_, *description_, kHelpTopic);
}

void CConfigurator::OnApply(wxCommandEvent&)
{
    launch_after_save_ = false;
    Save();
}

void CConfigurator::OnLaunch(wxCommandEvent&) { Launch(); }

// With no files or nothing unsaved the dialog ends with OK at once. Otherwise Cancel keeps it
// open, No ends it and drops the edits, and Yes saves first, with TaskDone ending the dialog.
void CConfigurator::OnClose(wxCommandEvent&)
{
    if (files_.empty() || !AnyUnsaved()) {
        Finish(wxID_OK);
        return;
    }
    const int answer = wxMessageBox(Tr("A configuration file has been edited locally\nbut not saved to the "
                                       "server.\n\n") +
                                        Tr("Apply changes before exiting?"),
                                    GetTitle(), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) return;
    if (answer == wxNO) {
        Finish(wxID_OK);
        return;
    }
    close_after_save_ = true;
    Save();
}

// A close that can be vetoed while busy is put off until the task ends; one that cannot be vetoed
// ends the dialog as a cancel; when idle it acts as the Close button.
void CConfigurator::OnCloseWindow(wxCloseEvent& event)
{
    if (Busy() && event.CanVeto()) {
        // Not in the middle of reading or saving: the close is kept for the task's end.
        close_when_done_ = true;
        event.Veto();
        return;
    }
    if (Busy()) {
        Finish(wxID_CANCEL);
        return;
    }
    wxCommandEvent close(wxEVT_BUTTON, ID_CLOSE);
    OnClose(close);
}
