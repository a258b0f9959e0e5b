#include "wizard/WizardPage_FTP_Account.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/ProgressTexts.h"
#include "engine/remote/FtpAccountRules.h"
#include "ftp/FTPErrorMessage.h"
#include "ftp/FtpTlsPeer.h"
#include "gui/CFTPBrowserController.h"
#include "gui/GuiText.h"
#include "package/package_description.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Intro_Panel.h"
#include "wizard/Wizard_Panel_FTP_Account.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <curl/curl.h>

wxIMPLEMENT_CLASS(WizardPage_FTP_Account, wxWizardPageSimple);

namespace {

const wxString kClash = "CAPS:CLASH";

}  // namespace

WizardPage_FTP_Account::WizardPage_FTP_Account(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::FTP_Account), timer_(this, ID_TIMER)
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
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnTestFailed, this, ENGINE_EVENT_TEST_FAILED);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnFtpEncryption, this, ENGINE_EVENT_FTP_ENCRYPTION);
    Bind(EVT_ENGINE_REPORT, &WizardPage_FTP_Account::OnUntrustedCertificate, this,
         ENGINE_EVENT_UNTRUSTED_CERTIFICATE);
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
    last_checked_ = wizard_->Installer().TakeSettings();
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
    if (DetailsChanged(wizard_->Installer().TakeSettings())) {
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
    engine_settings& settings = wizard_->Installer().Settings();
    settings.ftp_host = panel_->Host();
    settings.ftp_dir = ftpaccount::FolderFromText(panel_->FolderValue());
    settings.ftp_user = panel_->User();
    settings.ftp_password = panel_->Password();
    // A port that is no port number keeps the one stored; the field keeps what was typed, so
    // that the message about it shows what is wrong.
    const wxString port_text = panel_->PortText();
    const bool port_ok = ftpaccount::PortFromText(port_text, &settings.ftp_port);
    panel_->FillFromSettings();
    if (!port_ok) panel_->SetPortText(port_text);
    // The address as logged never carries the user name or the password.
    wizard_->Installer().Log().Write("New FTP details: " + wizard_->Installer().TakeSettings().FtpDirUrl() + "\n");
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

bool WizardPage_FTP_Account::DetailsChanged(const install_settings& now) const
{
    return now.ftp_port != last_checked_.ftp_port || now.package_folder_name != last_checked_.package_folder_name ||
           now.ftp_password != last_checked_.ftp_password || now.ftp_host != last_checked_.ftp_host ||
           now.ftp_user != last_checked_.ftp_user || now.ftp_dir != last_checked_.ftp_dir;
}

// ---------------------------------------------------------------------------------------------
// Removal and server test

// What earlier details left on a server goes first; its end starts the server test (done 6).
void WizardPage_FTP_Account::StartRemoval()
{
    CInstaller& installer = wizard_->Installer();
    last_checked_ = installer.TakeSettings();
    installer.Settings().steps = install_steps();
    installer.Progress().clash_accepted = false;
    installer.Progress().network_checked = false;
    installer.Progress().server_verified = false;
    installer.Settings().NewWorkFolderName();
    check_passed_ = false;
    timed_out_ = false;
    panel_->SetStatus(PleaseWaitText(Tr("Removing temporary installation files")));
    // Nothing else may start while the removal runs.
    EnableButtons(false);
    panel_->SetFieldsEditable(false, true);
    task_started_ = true;
    if (!installer.StartRemovePrevious(nullptr, [this](bool) { poster_.ReportDone(DONE_REMOVED, wxString()); })) {
        Reset();
    }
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
    tested_password_ = wizard_->Installer().Settings().ftp_password.Clone();
    timer_.StartOnce(kSearchWaitMs);
    task_started_ = true;
    wizard_->Installer().StartServerTest(&poster_);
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

void WizardPage_FTP_Account::OnTestsPassed(CEngineEvent&) { wizard_->Installer().Progress().network_checked = true; }

// The worker leaves the live settings alone: the address it found is taken here, unless the
// wizard has moved on without it.
void WizardPage_FTP_Account::OnWebAddressFound(CEngineEvent& event)
{
    if (timed_out_ || wizard_->GetCurrentPage() != this) return;
    wizard_->Installer().Settings().http_url = event.text;
}

void WizardPage_FTP_Account::OnDone(CEngineEvent& event)
{
    if (event.code != DONE_REMOVED) return;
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

void WizardPage_FTP_Account::OnTestFailed(CEngineEvent& event)
{
    if (timed_out_) return;
    if (event.text == kClash) {
        AskAboutClash();
        return;
    }
    if (!certificate_fingerprint_.empty()) {
        AskAboutCertificate();
        return;
    }
    timer_.Stop();
    EndBusy();
    Warn(FailureText(event.extra, event.text) + "\n\n" + Tr("Please check settings then click Next to try again."));
    Reset();
    check_passed_ = false;
    FocusField(ftpaccount::FieldOfFailure(event.extra, event.text));
}

void WizardPage_FTP_Account::AskAboutClash()
{
    timer_.Stop();
    EndBusy();
    const wxString& folder = wizard_->Installer().Settings().package_folder_name;
    const wxString question =
        folder.empty() ? Tr("The upload folder is not empty.\n") +
                             Tr("Files in the upload folder may be overwritten during installation.\n") + Tr("Continue?")
                       : wxString::Format(Tr("The folder '%s' already exists on the server.\n"), folder) +
                             Tr("Overwrite the previous installation?");
    check_passed_ = false;
    if (wxMessageBox(question, wizard_->Description().package_name(), wxYES_NO | wxICON_QUESTION, this) != wxYES) {
        Reset();
        FocusField(ftpaccount::Field::Folder);
        return;
    }
    wizard_->Installer().Progress().clash_accepted = true;
    result_arrived_ = false;
    StartTestWorker();
}

// The connection stood: over TLS the installation is held to it; without TLS the page says that
// the password travels unencrypted (the log says it too).
void WizardPage_FTP_Account::OnFtpEncryption(CEngineEvent& event)
{
    engine_settings& settings = wizard_->Installer().Settings();
    if (event.code == 1 && settings.ftp_tls == FTP_TLS_TRY) settings.ftp_tls = FTP_TLS_REQUIRED;
    panel_->SetEncryptionWarning(event.code == 0 ? UnencryptedFtpNotice() : wxString());
}

void WizardPage_FTP_Account::OnUntrustedCertificate(CEngineEvent& event)
{
    certificate_text_ = event.text;
    certificate_fingerprint_ = event.name;
}

// Yes pins exactly this certificate and tests again; No stays on the page.
void WizardPage_FTP_Account::AskAboutCertificate()
{
    timer_.Stop();
    EndBusy();
    const wxString fingerprint = certificate_fingerprint_;
    certificate_fingerprint_.clear();
    check_passed_ = false;
    CInstaller& installer = wizard_->Installer();
    if (wxMessageBox(TrustCertificateQuestion(certificate_text_), wizard_->Description().package_name(),
                     wxYES_NO | wxICON_WARNING, this) != wxYES) {
        installer.Log().Write("FTP server certificate not trusted.\n");
        Reset();
        return;
    }
    installer.Log().Write("FTP server certificate trusted for this installation: " + fingerprint + "\n");
    installer.Settings().ftp_tls = FTP_TLS_REQUIRED;
    installer.Settings().ftp_tls_fingerprint = fingerprint;
    check_passed_ = true;
    result_arrived_ = false;
    StartTestWorker();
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

wxString WizardPage_FTP_Account::FailureText(int result_code, const wxString& text) const
{
    wxString message = text;
    if (text == kClash) return text;
    // A text without "CAPS:" comes worded by the core (the cause of a failed login, say).
    if (text.Contains("CAPS:")) {
        const wxString tail = "\n\n" + Tr("Last response from FTP server:\n") + text.Mid(5);
        const server_capabilities caps = wizard_->Installer().Capabilities();
        const wxString check_permissions = Tr("Please check permissions on the target FTP server.");
        if (!caps.can_make_folders) {
            message = Tr("Unable to create a folder on the FTP server.\n") +
                      Tr("Please check the FTP user has write permissions in the target folder.") + tail;
        } else if (!caps.can_upload && result_code == CURLE_COULDNT_CONNECT) {
            message = Tr("The connection failed while trying to transfer a file,\nalthough creation of a temporary "
                         "folder was possible.\n\n") +
                      Tr("Please check connection settings.\n\n") +
                      Tr("It is possible a firewall is preventing the FTP connection.");
        } else if (!caps.can_upload) {
            message = Tr("This program was unable to upload a file to the FTP server,\nalthough creation of a "
                         "temporary folder was possible.\n") +
                      check_permissions + tail;
        } else if (!caps.can_delete_files) {
            message = Tr("Unable to delete a temporary file on the FTP server,\nalthough creation of a temporary "
                         "folder\nand uploading of a test file was possible.\n") +
                      check_permissions + tail;
        } else if (!caps.can_remove_folders) {
            message = Tr("Unable to delete a temporary folder on the FTP server.\n") + check_permissions + tail;
        }
    }
    // Server replies are shown as they came; the password never is.
    const wxString& password = tested_password_;
    return password.length() >= 4 ? HideSecret(message, password) : message;
}
