#include "wizard/MyWizard.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CInstaller.h"
#include "engine/run/RemainingTasks.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "report/CErrorDlg.h"
#include "report/SendErrorReport.h"
#include "platform/UrlEscaping.h"
#include "translation/Translate.h"
#include "translation/localised_files.h"
#include "gui/GuiText.h"
#include "gui/HelpPage.h"
#include "gui/Keyboard.h"
#include "wizard/WizardPage_Actions.h"
#include "wizard/WizardPage_Done.h"
#include "wizard/WizardPage_FTP_Account.h"
#include "wizard/WizardPage_HTTP.h"
#include "wizard/WizardPage_Install_Loc.h"
#include "wizard/WizardPage_Intro.h"
#include "wizard/WizardPage_IntroFile.h"
#include "wizard/WizardPage_License.h"
#include "wizard/WizardPage_Local_Remote.h"
#include "wizard/WizardPage_Review.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <mutex>

wxIMPLEMENT_CLASS(MyWizard, wxWizard);

// The removal task reports on its worker thread, possibly after the window is gone: the
// callback reaches the wizard's poster only through this, which the wizard clears when destroyed.
struct MyWizard::RemovalReceiver {
    std::mutex mutex;
    std::unique_ptr<CEngineEventPoster> poster;

    void Finished(bool ok)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (poster) poster->ReportRemovalDone(DONE_PREVIOUS_REMOVED, ok ? REMOVAL_COMPLETE : REMOVAL_INCOMPLETE);
    }
};

namespace {
wxBitmap SideBitmap()
{
    // A bare name, looked up in the current folder; without it the wizard shows no picture.
    if (!wxFileName::FileExists("wizard.png")) return wxNullBitmap;
    wxImage image;
    if (!image.LoadFile("wizard.png", wxBITMAP_TYPE_PNG)) return wxNullBitmap;
    return wxBitmap(image);
}
}  // namespace

MyWizard::MyWizard(wxWindow* parent, CInstaller* installer, package_description* description,
                   const wxString& driver_path, const wxString& executable_path, bool* configure_afterwards,
                   wxLocale* locale, wxWindowID id, const wxPoint& pos)
    : installer_(installer),
      description_(description),
      configure_afterwards_(configure_afterwards),
      driver_path_(driver_path),
      executable_path_(executable_path),
      locale_(locale),
      removal_receiver_(std::make_shared<RemovalReceiver>())
{
    removal_receiver_->poster = std::make_unique<CEngineEventPoster>(this);
    SetExtraStyle(GetExtraStyle() | wxWIZARD_EX_HELPBUTTON);
    Create(parent, id, Tr("Dialog"), SideBitmap(), pos,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxCAPTION);
    CreatePages();
    ArrangeTabOrder();
    SetTitle(wxString::Format(Tr("Installation - %s"), description_->package_name()));

    Bind(wxEVT_WIZARD_PAGE_CHANGING, &MyWizard::OnPageChanging, this, id);
    Bind(wxEVT_WIZARD_CANCEL, &MyWizard::OnCancel, this, id);
    Bind(wxEVT_CLOSE_WINDOW, &MyWizard::OnClose, this);
    Bind(wxEVT_WIZARD_HELP, &MyWizard::OnHelp, this, id);
    Bind(wxEVT_WIZARD_PAGE_SHOWN, [this](wxWizardEvent& event) {
        FocusFirstField();
        event.Skip();
    });
    Bind(EVT_ENGINE_REPORT, &MyWizard::OnRollbackFinished, this, ENGINE_EVENT_DONE);
    Bind(wxEVT_LEFT_DOWN, &MyWizard::OnLeftDown, this);
}

MyWizard::~MyWizard()
{
    std::lock_guard<std::mutex> lock(removal_receiver_->mutex);
    removal_receiver_->poster.reset();
}

void MyWizard::DoCreateControls()
{
    if (WasCreated()) return;
    auto* window_sizer = new wxBoxSizer(wxVERTICAL);
    auto* main_column = new wxBoxSizer(wxVERTICAL);
    window_sizer->Add(main_column, 1, wxALL | wxEXPAND, 5);

    AddBitmapRow(main_column);  // side bitmap (border 5), 5-pixel spacer, page area
    main_column->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);
    main_column->Add(0, 5, 0, wxEXPAND);
    // The greyed product label sits in the button row, left of the buttons, so that no page,
    // font or language can make it overlap anything.
    auto* bottom_row = new wxBoxSizer(wxHORIZONTAL);
    CreateProductLabel();
    bottom_row->Add(product_label_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    bottom_row->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    AddButtonRow(buttons);  // Help, Back/Next, Cancel; created Next, Cancel, Help, Back
    bottom_row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    main_column->Add(bottom_row, 0, wxEXPAND);
    SetSizer(window_sizer);

    m_nextLabel = Tr("&Next >");
    m_finishLabel = Tr("&Finish");
    m_btnNext->SetLabel(m_nextLabel);
    m_btnPrev->SetLabel(Tr("< &Back"));
    CancelButton()->SetLabel(TrInContext("button", "&Cancel"));
    if (HelpButton()) HelpButton()->SetLabel(TrInContext("button", "&Help"));
}

void MyWizard::CreatePages()
{
    auto* intro = new WizardPage_Intro(this);
    pages_ = {intro,
              new WizardPage_License(this),
              new WizardPage_IntroFile(this),
              new WizardPage_Local_Remote(this),
              new WizardPage_Install_Loc(this),
              new WizardPage_FTP_Account(this),
              new WizardPage_HTTP(this),
              new WizardPage_Review(this),
              new WizardPage_Actions(this),
              new WizardPage_Done(this)};
    for (size_t i = 1; i + 1 < pages_.size(); ++i) {
        wxWizardPageSimple::Chain(static_cast<wxWizardPageSimple*>(pages_[i]),
                                  static_cast<wxWizardPageSimple*>(pages_[i + 1]));
    }
    static_cast<wxWizardPageSimple*>(pages_[1])->SetPrev(intro);
    for (wxWizardPage* page : pages_) GetPageAreaSizer()->Add(page);
}

void MyWizard::ArrangeTabOrder()
{
    // The toolkit creates the buttons Next, Cancel, Help, Back, before the pages; the keyboard
    // goes through the page first, then the buttons as they are shown.
    wxWindow* previous = pages_.back();
    for (wxWindow* button : {static_cast<wxWindow*>(HelpButton()), static_cast<wxWindow*>(m_btnPrev),
                             static_cast<wxWindow*>(m_btnNext), static_cast<wxWindow*>(CancelButton())}) {
        if (!button) continue;
        button->MoveAfterInTabOrder(previous);
        previous = button;
    }
}

void MyWizard::FocusFirstField()
{
    // The final page's check boxes are choices about Finish: Finish itself takes the keyboard.
    wxWindow* target = IdOf(GetCurrentPage()) == WizardPageId::Done ? nullptr : FirstField(GetCurrentPage());
    if (!target && m_btnNext->IsEnabled()) target = m_btnNext;
    if (!target && CancelButton()->IsEnabled()) target = CancelButton();
    if (target) target->SetFocus();
}

void MyWizard::CreateProductLabel()
{
    product_label_ = new wxStaticText(this, wxID_STATIC, Tr("Quorvex Package Tarnwick"));
    product_label_rect_ = product_label_->GetRect();
    product_label_->Disable();
}

void MyWizard::UpdateMinimumSize()
{
    // The page area's size follows the largest page's best size; a page whose content grew
    // (the intro list) makes the window's smallest size grow, and the window with it.
    if (!GetSizer()) return;
    const wxSize needed = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(needed);
    wxSize size = GetSize();
    size.IncTo(needed);
    if (size != GetSize()) SetSize(size);
    Layout();
}

bool MyWizard::Run()
{
    // To the front once shown: raising a hidden window shows it (GTK) before the first page has
    // sized it, and the buttons are laid out into a window too small for them.
    CallAfter([this] {
        Raise();
        FocusFirstField();
    });
    for (wxWindow* child : GetChildren()) {
        if (auto* intro = dynamic_cast<WizardPage_Intro*>(child)) return RunWizard(intro);
    }
    return false;
}

wxButton* MyWizard::CancelButton() const { return dynamic_cast<wxButton*>(FindWindow(wxID_CANCEL)); }
wxButton* MyWizard::HelpButton() const { return dynamic_cast<wxButton*>(FindWindow(wxID_HELP)); }

wxWizardPage* MyWizard::Page(WizardPageId id) const
{
    const auto index = static_cast<size_t>(id);
    return index < pages_.size() ? pages_[index] : nullptr;
}

WizardPageId MyWizard::IdOf(const wxWizardPage* page) const
{
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == page) return static_cast<WizardPageId>(i);
    }
    return WizardPageId::None;
}

PageOrderInputs MyWizard::OrderInputs() const
{
    const engine_settings& settings = installer_->Settings();
    PageOrderInputs in;
    in.licence = !description_->licence().name.empty();
    in.notes = !description_->intro_file().name.empty();
    in.local_offered = description_->offer_local_install();
    in.remote = settings.remote;
    in.needs_web = !description_->launch_page().empty() || !description_->post_install_script().empty() ||
                   description_->encoded_files();
    in.previous_selected = previous_selected_;
    in.mode = install_mode_;
    in.package_uploaded = settings.steps.package_uploaded;
    in.product_verified = settings.steps.product_verified;
    in.post_install_script = settings.steps.post_install_script;
    in.post_install_left = RemainingTasks(*description_, true, settings.steps).post_install;
    if (auto* type_page = dynamic_cast<WizardPage_Local_Remote*>(Page(WizardPageId::Local_Remote))) {
        in.local_chosen = type_page->LocalChosen();
    }
    return in;
}

wxWizardPage* MyWizard::NextPage(WizardPageId from) const { return Page(PageOrder::Next(from, OrderInputs())); }

wxWizardPage* MyWizard::PreviousPage(WizardPageId from) const
{
    return Page(PageOrder::Previous(from, OrderInputs()));
}

void MyWizard::OnPageChanging(wxWizardEvent& event) { event.Skip(); }

bool MyWizard::ConfirmExit()
{
    wxString prompt = rollback_started_
                          ? Tr("Rollback is not complete.") + "\n" + Tr("If you quit now, some installation files may persist.")
                          : Tr("Installation is not complete.") + "\n" +
                                Tr("If you quit now, the application will not be installed.");
    prompt += "\n\n" + Tr("Exit this program?");
    return ConfirmStop(prompt);
}

bool MyWizard::ConfirmGoBack()
{
    return ConfirmStop(Tr("Installation is not complete.") + "\n" +
                       Tr("If you go back now, the files installed so far will be removed.") + "\n\n" +
                       Tr("Stop the installation and go back?"));
}

bool MyWizard::ConfirmStop(const wxString& prompt)
{
    // Stopping is never the answer a stray Enter gives.
    wxMessageDialog box(this, prompt, description_->package_name(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    box.SetYesNoLabels(TrInContext("button", "&Yes"), TrInContext("button", "&No"));
    return box.ShowModal() == wxID_YES;
}

// The window's close box (or the window manager's close): on the Done page the run is over and
// closing means Finish, as the only way out there does; elsewhere it is Cancel, asked the same
// way whether or not the Cancel button is enabled at that moment.
void MyWizard::OnClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    if (IdOf(GetCurrentPage()) == WizardPageId::Done) {
        wxCommandEvent finish(wxEVT_BUTTON, wxID_FORWARD);
        finish.SetEventObject(m_btnNext);
        ProcessWindowEvent(finish);
        return;
    }
    wxWizardEvent cancel(wxEVT_WIZARD_CANCEL, GetId(), false, GetCurrentPage());
    cancel.SetEventObject(this);
    wxWindow* target = GetCurrentPage() ? static_cast<wxWindow*>(GetCurrentPage()) : this;
    if (!target->GetEventHandler()->ProcessEvent(cancel) || cancel.IsAllowed()) EndWizard(wxID_CANCEL);
}

void MyWizard::EndWizard(int code)
{
    if (IsModal()) {
        EndModal(code);
    } else {
        SetReturnCode(code);
        Hide();
    }
}

void MyWizard::OnCancel(wxWizardEvent& event)
{
    // The progress page runs the installation's tasks; on any page it holds whatever task runs.
    auto* actions = dynamic_cast<WizardPage_Actions*>(Page(WizardPageId::Actions));
    actions->PauseWork();
    if (!ConfirmExit()) {
        actions->ResumeWork();
        event.Veto();
        return;
    }
    actions->ResumeWork();
    actions->CancelWork();
    if (rollback_started_) return;  // allowed: the dialog ends now
    StartRollback();
    event.Veto();  // the dialog ends when the removal reports back
}

void MyWizard::StartRollback()
{
    rollback_started_ = true;
    std::shared_ptr<RemovalReceiver> receiver = removal_receiver_;
    // The progress page shows the removal; with a receiver the removal takes away everything
    // recorded (uploaded or unpacked files included), not only the work folders and scripts.
    auto* actions = dynamic_cast<WizardPage_Actions*>(Page(WizardPageId::Actions));
    installer_->StartRemovePrevious(actions->Listener(), [receiver](bool ok) { receiver->Finished(ok); });
    m_btnNext->Disable();
    m_btnPrev->Disable();
    CancelButton()->Disable();
    busy_ = std::make_unique<wxBusyCursor>();
}

void MyWizard::OnRollbackFinished(CEngineEvent& event)
{
    if (event.code != DONE_PREVIOUS_REMOVED) {
        event.Skip();
        return;
    }
    busy_.reset();
    if (event.extra != REMOVAL_COMPLETE) {
        const wxString text =
            wxString::Format(Tr("It was not possible to delete some files or folders\nfrom the folder '%s'."),
                             installer_->Settings().package_folder_name) +
            "\n\n" + Tr("You may need to delete these items manually.") + "\n";
        wxMessageBox(text, description_->package_name(), wxOK | wxICON_EXCLAMATION, this);
    }
    CancelButton()->Disable();
    EndWizard(wxID_CANCEL);
}

void MyWizard::OnHelp(wxWizardEvent& event)
{
    const WizardPageId id = IdOf(GetCurrentPage());
    if (id == WizardPageId::None) return;
    OpenHelpPage(this, *installer_, *description_, static_cast<int>(id) + 1);
    event.Skip();
}

void MyWizard::OnLeftDown(wxMouseEvent& event)
{
    // A hidden way to the log files for support: Ctrl+Shift+click on the window's own surface.
    if (event.ControlDown() && event.ShiftDown()) platform::OpenWithDesktop(installer_->DriverFolder() + "../");
    event.Skip();
}

int MyWizard::ShowErrorReport(const wxString& text, bool offer_report, bool needs_answer, int, bool answer_worker)
{
    wxString message = text;
    if (offer_report && !CErrorDlg::ReportQuestionAsked()) {
        message += "\n\n" + Tr("Would you like to send a log of this setup procedure\nto the provider of this "
                               "installer in order to report this event?");
        CErrorDlg::MarkReportQuestionAsked();
    }
    message += "\n";

    install_log& log = installer_->Log();
    CErrorDlg dialog(this, [&log] { log.ViewLog(); }, offer_report, needs_answer, message,
                     description_->package_name(), wxDefaultPosition, wxSize(400, 100),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    const int result = dialog.ShowModal();
    if (dialog.SendOffered() && dialog.SendRequested()) {
        report_context context;
        context.package_name = description_->package_name();
        context.manufacturer_email = description_->manufacturer_email();
        context.log_path = log.LogPath();
        context.log_folder = installer_->DriverFolder() + "../";
        context.settings = ReportSettings::FromEnvironment();
        context.open_folder = [](const wxString& folder) { platform::OpenWithDesktop(folder); };
        SendErrorReport(this, text, context);
    }
    if (needs_answer && answer_worker) installer_->AnswerQuestion(result == wxID_OK ? ANSWER_OK : ANSWER_CANCEL);
    return result;
}
