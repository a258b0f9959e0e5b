#include "wizard/WizardPage_FTP_Account.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/ProgressTexts.h"
#include "engine/remote/FtpAccountRules.h"
#include "gui/GuiText.h"
#include "package/package_description.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Intro_Panel.h"
#include "wizard/Wizard_Panel_FTP_Account.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

wxIMPLEMENT_CLASS(WizardPage_FTP_Account, wxWizardPageSimple);

WizardPage_FTP_Account::WizardPage_FTP_Account(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::FTP_Account), server_test_(wizard->Installer()), timer_(this, ID_TIMER)
{
    panel_ = new Wizard_Panel_FTP_Account(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    // The wizard's page area follows the largest page: this one asks for all it needs.
    panel_->SetMinSize(wxDefaultSize);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_FTP_Account::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_FTP_Account::OnPageChanging, this);
    Bind(wxEVT_TIMER, &WizardPage_FTP_Account::OnTimer, this, ID_TIMER);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnDone, this, ENGINE_EVENT_DONE);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnTestStage, this, ENGINE_EVENT_TEST_STAGE);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnTestsPassed, this, ENGINE_EVENT_TESTS_PASSED);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnWebAddressFound, this, ENGINE_EVENT_WEB_ADDRESS_FOUND);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnTestResult, this, ENGINE_EVENT_TEST_RESULT);
    for (const int id : {ENGINE_EVENT_TEST_FAILED, ENGINE_EVENT_FTP_ENCRYPTION, ENGINE_EVENT_UNTRUSTED_CERTIFICATE,
                         ENGINE_EVENT_UNKNOWN_HOST_KEY})
        Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnServerTestReport, this, id);
}

WizardPage_FTP_Account::~WizardPage_FTP_Account()
{
    timer_.Stop();
    CInstaller& installer = Installer();
    if (installer.Listener() == &done_listener_) installer.SetListener(nullptr);
    // A task of this page reports to it until it ends: let it end before the page goes.
    if (task_started_) {
        installer.CancelCurrent();
        installer.WaitUntilIdle(60000);
    }
}

// ---------------------------------------------------------------------------------------------
// Shown and left

void WizardPage_FTP_Account::OnPageChanged(wxWizardEvent& event)
{
    wizard_->Installer().SetListener(&done_listener_);
    server_test_.RememberDetails();
    Reset();
    panel_->FillFromSettings();
    panel_->ApplyLocationTexts();
    if (wizard_->InstallMode() == kModeFresh) {
        panel_->Header()->SetTexts(wxTRANSLATE("Remote Server Details"), wxTRANSLATE("Enter the details of your FTP account and install location"));
    } else {
        panel_->Header()->SetTexts(wxTRANSLATE("Remote Server Details"), wxTRANSLATE("Enter your FTP account password, then click Next to continue."));
    }
    panel_->Layout();
    event.Skip();
}

// The idle state: fields and buttons as the install mode allows, nothing running.
void WizardPage_FTP_Account::Reset()
{
    timer_.Stop();
    panel_->SetFieldsEditable(true, true);
    EndBusy();
    timed_out_ = false;
    result_arrived_ = false;
    wizard_->SetWebAddressFound(false);
    EnableButtons(true);
    if (wizard_->InstallMode() == kModeFresh) {
        panel_->SetStatus(Tr(Wizard_Panel_FTP_Account::kFooterText));
    } else {
        panel_->SetStatus(wxString());
        // Only the password is asked again for an installation that exists.
        panel_->SetFieldsEditable(false, false);
    }
}

void WizardPage_FTP_Account::OnPageChanging(wxWizardEvent& event)
{
    StoreFields();
    if (wizard_->InstallMode() == kModeConfigure || !event.GetDirection()) {
        event.Skip();
        return;
    }
    if (!CheckEntries()) {
        event.Veto();
        return;
    }
    if (server_test_.DetailsChanged()) {
        StartRemoval();
        event.Veto();
        return;
    }
    if (StartServerTest() == TestStart::AlreadyPassed) {
        event.Skip();
        return;
    }
    event.Veto();
}

void WizardPage_FTP_Account::StoreFields()
{
    CInstaller& installer = wizard_->Installer();
    ftp_account account;
    account.host = panel_->Host();
    account.folder = ftpaccount::FolderFromText(panel_->FolderValue());
    account.user = panel_->User();
    account.password = panel_->Password();
    account.protocol = panel_->Protocol();
    if (account.protocol == FtpProtocol::Sftp) {
        account.ssh_key_file = panel_->KeyFile();
        account.ssh_agent = panel_->UseAgent();
    }
    // A port that is no port number keeps the one stored; the field keeps what was typed, so
    // that the message about it shows what is wrong.
    account.port = installer.Settings().ftp_port;
    const wxString port_text = panel_->PortText();
    const bool port_ok = ftpaccount::PortFromText(port_text, &account.port);
    installer.SetFtpAccount(account);
    installer.SetSshPassphrase(account.ssh_key_file.empty() ? wxString() : panel_->Passphrase());
    panel_->FillFromSettings();
    if (!port_ok) panel_->SetPortText(port_text);
}

void WizardPage_FTP_Account::Warn(const wxString& text)
{
    wxMessageBox(text, wizard_->Description().package_name(), wxOK | wxICON_EXCLAMATION, this);
}

bool WizardPage_FTP_Account::CheckEntries()
{
    // Checked before anything reaches the server, by the core's rules (tarnwick-install applies
    // the same); the folder as typed, so that an absolute one is named as the user wrote it.
    const ftpaccount::Problem problem =
        ftpaccount::Check(panel_->Host(), panel_->PortText(), panel_->User(), panel_->FolderValue());
    if (!problem) return true;
    Warn(problem.message);
    FocusField(problem.field);
    return false;
}

void WizardPage_FTP_Account::FocusField(ftpaccount::Field field)
{
    panel_->FocusField(field);
}

// ---------------------------------------------------------------------------------------------
// Removal and server test

// What earlier details left on a server goes first; its end starts the server test.
void WizardPage_FTP_Account::StartRemoval()
{
    check_passed_ = false;
    timed_out_ = false;
    panel_->SetStatus(PleaseWaitText(Tr("Removing temporary installation files")));
    // Nothing else may start while the removal runs.
    EnableButtons(false);
    panel_->SetFieldsEditable(false, true);
    task_started_ = true;
    if (!server_test_.StartRemoval(poster_)) Reset();
}

WizardPage_FTP_Account::TestStart WizardPage_FTP_Account::StartServerTest()
{
    if (check_passed_ || timed_out_ || wizard_->Installer().Progress().network_checked) return TestStart::AlreadyPassed;
    check_passed_ = true;
    panel_->SetStatus(PleaseWaitText(ServerTestStageText(TEST_STAGE_FTP_CAPABILITIES)));
    StartTestWorker();
    Lock();
    return TestStart::Started;
}

void WizardPage_FTP_Account::StartTestWorker()
{
    if (!busy_) busy_ = std::make_unique<wxBusyCursor>();
    timer_.StartOnce(kSearchWaitMs);
    task_started_ = true;
    server_test_.Start(poster_);
}

void WizardPage_FTP_Account::Lock()
{
    EnableButtons(false);
    panel_->SetFieldsEditable(false, true);
}

void WizardPage_FTP_Account::EndBusy() { busy_.reset(); }

// ---------------------------------------------------------------------------------------------
// Reports

void WizardPage_FTP_Account::OnTestStage(CEngineEvent& event)
{
    const wxString stage = ServerTestStageText(event.code);
    panel_->SetStatus(stage.empty() ? wxString() : PleaseWaitText(stage));
}

void WizardPage_FTP_Account::OnTestsPassed(CEngineEvent&) { wizard_->Installer().ServerTestPassed(); }

// The worker leaves the live settings alone: the address it found is taken here, unless the
// wizard has moved on without it.
void WizardPage_FTP_Account::OnWebAddressFound(CEngineEvent& event)
{
    if (timed_out_ || wizard_->GetCurrentPage() != this) return;
    wizard_->Installer().TakeFoundWebAddress(event.text);
}

void WizardPage_FTP_Account::OnDone(CEngineEvent& event)
{
    if (event.code != DONE_PREVIOUS_REMOVED) return;
    server_test_.RemovalEnded(event);
    if (StartServerTest() == TestStart::AlreadyPassed) Reset();
}

// The server test has ended with the web address search's result.
void WizardPage_FTP_Account::OnTestResult(CEngineEvent& event)
{
    // A search that reports after the wizard moved on has nothing to do here.
    if (timed_out_ || wizard_->GetCurrentPage() != this) return;
    const bool found = event.code != 0;
    wizard_->SetWebAddressFound(found);
    result_arrived_ = found;
    wizard_->Installer().Log().Write(found ? "HTTP settings detection callback - success.\n"
                                           : "HTTP settings detection callback - failed.\n");
    timer_.Stop();
    EndBusy();
    EnableButtons(true);
    PressNext();
}

void WizardPage_FTP_Account::OnServerTestReport(CEngineEvent& event)
{
    // A failure that reports after the wizard moved on has nothing to do here.
    if (timed_out_ && event.GetId() == ENGINE_EVENT_TEST_FAILED) return;
    const ServerTestTurn turn = server_test_.OnReport(event);
    switch (turn.action) {
        case ServerTestAction::Notice:
            panel_->SetEncryptionWarning(turn.text);
            break;
        case ServerTestAction::Ask:
            Ask(turn);
            break;
        case ServerTestAction::Fail:
            ShowFailure(turn);
            break;
        case ServerTestAction::None:
            break;
    }
}

namespace {
// Whether the question is about trusting the server's identity (a TLS certificate or an SSH host
// key): asked as a warning, and a No leaves the fields alone.
bool AsksTrust(SequenceQuestionKind question)
{
    return question == QUESTION_TRUST_CERTIFICATE || question == QUESTION_TRUST_HOST_KEY;
}
}  // namespace

// Yes tests again (with the clash accepted, or the certificate or host key pinned); No stays on
// the page.
void WizardPage_FTP_Account::Ask(const ServerTestTurn& turn)
{
    timer_.Stop();
    EndBusy();
    check_passed_ = false;
    const bool trust = AsksTrust(turn.question);
    const bool yes = wxMessageBox(turn.text, wizard_->Description().package_name(),
                                  wxYES_NO | (trust ? wxICON_WARNING : wxICON_QUESTION), this) == wxYES;
    if (!server_test_.Answer(yes)) {
        Reset();
        if (!trust) FocusField(turn.field);
        return;
    }
    check_passed_ = trust;
    result_arrived_ = false;
    StartTestWorker();
}

void WizardPage_FTP_Account::ShowFailure(const ServerTestTurn& turn)
{
    timer_.Stop();
    EndBusy();
    Warn(turn.text + "\n\n" + Tr("Please check settings then click Next to try again."));
    Reset();
    check_passed_ = false;
    FocusField(turn.field);
}

void WizardPage_FTP_Account::OnTimer(wxTimerEvent&)
{
    CInstaller& installer = wizard_->Installer();
    if (!installer.Progress().network_checked) {
        // The capability tests still run; the search's time starts after them.
        timer_.StartOnce(kSearchWaitMs);
        return;
    }
    timer_.Stop();
    timed_out_ = true;
    if (result_arrived_) return;
    installer.Log().Write("HTTP settings detection timed out.\n");
    installer.CancelCurrent();
    EnableButtons(true);
    EndBusy();
    PressNext();
}
