/*
 * Runs the web address page. Each time it is shown, ResetPage rebuilds the instructions from the
 * settings, fills in the address, begins the web server check and makes the page's poster the
 * installer's listener. On Next, the check takes the typed address and its Leave verdict does one
 * of three things: lets the wizard move on, refuses with a message, or vetoes and starts the HTTP
 * test. The test's reports come back as events. Stage reports advance the status line's counter,
 * and OnTestReport lets the check judge each one: a pass presses Next, a login request opens the
 * dialog, and an error is shown before the page returns to idle.
 */
#include "wizard/WizardPage_HTTP.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "engine/web/CWebServerCheck.h"
#include "engine/base/ProgressTexts.h"
#include "engine/base/EngineCodes.h"
#include "gui/CHTTPAuthDlg.h"
#include "package/package_description.h"
#include "gui/GuiText.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Intro_Panel.h"
#include "wizard/Wizard_Panel_HTTP.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

wxIMPLEMENT_CLASS(WizardPage_HTTP, wxWizardPageSimple);

namespace {
// Numbers the stage reports of the HTTP test; restarts at the first capability step.
int g_test_step = 0;
}  // namespace

// The poster queues the engine's reports to this page as EVT_ENGINE_REPORT events, which the
// bindings below route by id.
WizardPage_HTTP::WizardPage_HTTP(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::HTTP), poster_(this)
{
    panel_ = new Wizard_Panel_HTTP(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_HTTP::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_HTTP::OnPageChanging, this);
    Bind(EVT_ENGINE_REPORT, &WizardPage_HTTP::OnStage, this, ENGINE_EVENT_STAGE);
    // Done, error and test result reports all go to one handler, because the web server check
    // decides what each of them means for the test.
    for (int id : {ENGINE_EVENT_DONE, ENGINE_EVENT_ERROR, ENGINE_EVENT_TEST_RESULT})
        Bind(EVT_ENGINE_REPORT, &WizardPage_HTTP::OnTestReport, this, id);
}

WizardPage_HTTP::~WizardPage_HTTP()
{
    // The listener is cleared only while it is still this page's poster, so a listener that
    // another page has set since is left in place.
    if (Installer().Listener() == &poster_) Installer().SetListener(nullptr);
}

void WizardPage_HTTP::OnPageChanged(wxWizardEvent& event)
{
    // The page is rebuilt on every showing, because earlier pages may have changed the folder, the
    // remote flag or the stored address.
    ResetPage();
    event.Skip();
}

void WizardPage_HTTP::ResetPage()
{
    CInstaller& installer = wizard_->Installer();
    const engine_settings& settings = installer.Settings();
    wxString instructions;
    if (settings.remote) {
        // An empty FTP folder means the account's home folder, so the text names the home folder
        // instead of quoting an empty ''.
        instructions = settings.ftp_dir.empty()
                           ? Tr("You entered your FTP home folder for the install location on your FTP server.\n")
                           : wxString::Format(Tr("You entered '%s' for the install location on your FTP server.\n"),
                                              settings.ftp_dir);
        instructions += Tr("Please enter the URL of the install location on your web server.");
    } else {
        instructions =
            wxString::Format(Tr("You entered the following path for the install location on your computer:\n%s\n\n"),
                             settings.local_dir) +
            Tr("Please enter the URL of the install location on your local web server.");
    }
    // The address of the folder that is to be made is the one most often typed by mistake.
    if (!settings.package_folder_name.empty()) {
        // With a package folder name of "shop", for example, the text says the installer creates
        // 'shop' and that 'shop' must not be added to the URL.
        instructions += "\n" + wxString::Format(Tr("The installer creates the folder '%s' inside it:\ndo not add "
                                                    "'%s' to the URL."),
                                                 settings.package_folder_name, settings.package_folder_name);
    }
    panel_->SetInstructions(instructions);

    // This call comes first: it re-enables the address and the checkbox, and the continue case
    // below locks them again.
    SetTesting(false);
    // Continuing an installation whose web address is known: the address stays as it was.
    if (wizard_->InstallMode() == kModeContinue && !wizard_->PreviousSummary().WebUrl().empty()) {
        panel_->SetAddressEditable(false);
        panel_->NotRunning()->Disable();
    }
    installer.WebServerCheck().Begin();
    panel_->SetStatus(wxEmptyString);
    installer.SetListener(&poster_);
    // ChangeValue, unlike SetValue, fills the field without sending a text-change event.
    panel_->Address()->ChangeValue(settings.http_url);
    EnableButtons(true);
    if (settings.remote) {
        panel_->Header()->SetTexts(wxTRANSLATE("Web Server Settings"), wxTRANSLATE("Please enter the URL corresponding to the install location"));
    } else {
        panel_->Header()->SetTexts(wxTRANSLATE("Local Web Server Settings"),
                                   wxTRANSLATE("Please enter the URL corresponding to the local install folder"));
    }
    panel_->Layout();
}

void WizardPage_HTTP::SetTesting(bool testing)
{
    panel_->SetAddressEditable(!testing);
    panel_->NotRunning()->Enable(!testing);
    if (testing) {
        // The guard keeps a second busy cursor from being stacked. Resetting the pointer ends the
        // cursor.
        if (!busy_) busy_ = std::make_unique<wxBusyCursor>();
    } else {
        busy_.reset();
    }
}

void WizardPage_HTTP::OnPageChanging(wxWizardEvent& event)
{
    // A veto counts only when the event is not skipped as well.
    event.Skip();
    auto veto = [&event] {
        event.Skip(false);
        event.Veto();
    };
    CInstaller& installer = wizard_->Installer();
    CWebServerCheck check = installer.WebServerCheck();
    // The address is taken before the direction is checked, so what was typed is kept even when
    // the user goes Back.
    const bool changed = check.TakeAddress(panel_->Address()->GetValue());
    if (!event.GetDirection()) return;

    if (!wizard_->NextButton()->IsEnabled()) {  // pressed by the page after a passed test
        EnableButtons(true);
        return;
    }
    const wxString caption = wizard_->Description().package_name();
    const bool not_running = panel_->NotRunning()->GetValue();
    // Saying the server is not running while HTTP is enabled needs a confirmation first; Cancel
    // keeps the user on the page.
    if (not_running && installer.Settings().http_enabled &&
        wxMessageBox(CWebServerCheck::NeedText(caption), caption, wxOK | wxCANCEL | wxICON_INFORMATION, this) != wxOK) {
        veto();
        return;
    }
    // Leave weighs three things: whether the test can run, whether the address changed, and
    // whether an installation is being continued. The first three verdicts return with the event
    // still skipped, so the page changes.
    switch (check.Leave(!not_running, changed, wizard_->InstallMode() == kModeContinue)) {
        case WEB_STEP_NOT_NEEDED:
        case WEB_STEP_VERIFIED:
        case WEB_STEP_NOT_USED:
            return;
        case WEB_STEP_ADDRESS_MISSING:
            wxMessageBox(CWebServerCheck::MissingAddressText(), caption, wxOK | wxICON_EXCLAMATION, this);
            FocusAddress();
            veto();
            return;
        case WEB_STEP_TEST:
            break;
    }
    // The page stays while the test runs; a passed test presses Next again and gets through at the
    // disabled-Next check above.
    veto();
    SetTesting(true);
    EnableButtons(false);
    // If the test cannot be started, the page goes back to idle with the buttons enabled.
    if (!installer.StartHttpTest(&poster_)) ResetPage();
}

void WizardPage_HTTP::OnStage(CEngineEvent& event)
{
    const int code = event.code;
    // Removal stages can reach this handler because the poster remains the installer's listener;
    // they must not move the counter.
    if (code == STAGE_REMOVE_FTP || code == STAGE_REMOVE_LOCAL) return;  // a removal's stages belong to another page
    // The count restarts at this stage, so a rerun after a login counts from 1 again. For example,
    // the third stage after it shows "step 3 of 23".
    if (code == STAGE_CAPS_PLACE_ENCODED_SCRIPT) g_test_step = 0;
    ++g_test_step;
    panel_->SetStatus(
        PleaseWaitText(wxString::Format(Tr("Testing server capabilities (step %i of %i)"), g_test_step, kShownSteps)));
}

void WizardPage_HTTP::OnTestReport(CEngineEvent& event)
{
    CInstaller& installer = wizard_->Installer();
    const WebTestReport report = installer.WebServerCheck().OnReport(event);
    switch (report) {
        case WEB_TEST_PASSED:
            busy_.reset();
            // Next was disabled when the test started, so this press is let through by
            // OnPageChanging.
            PressNext();
            return;
        case WEB_TEST_LOGIN_NEEDED:
            busy_.reset();
            AskLogin();
            return;
        case WEB_TEST_GOING_ON:
            return;
        case WEB_TEST_FAILED:
        case WEB_TEST_NOT_ITS_OWN:
            break;
    }
    // A failure of the test, or another task's, is shown as it came.
    if (event.GetId() != ENGINE_EVENT_ERROR) return;
    busy_.reset();
    wxMessageBox(event.text, wizard_->Description().package_name(), wxOK | wxICON_EXCLAMATION, this);
    ResetPage();
    FocusAddress();
}

void WizardPage_HTTP::AskLogin()
{
    CInstaller& installer = wizard_->Installer();
    CHTTPAuthDlg login(this, &installer, &wizard_->Description(), false, ID_LOGIN_DIALOG, wxEmptyString,
                       wxDefaultPosition, wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    const bool given = login.ShowModal() == wxID_OK;
    // The page is reset whatever the answer. With OK, Next is then pressed with the buttons
    // enabled, so Leave decides again.
    ResetPage();
    if (given) {
        installer.SetWebLogin(login.GetUser(), login.GetPassword());
        PressNext();  // the test runs again with the details
    }
}

void WizardPage_HTTP::FocusAddress()
{
    // The address is what a failed test asks to mend (unless it is kept as it was).
    wxTextCtrl* address = panel_->Address();
    // A read-only or disabled address, as kept when continuing, is not focused.
    if (!address->IsEditable() || !address->IsEnabled()) return;
    address->SetFocus();
    address->SelectAll();
}
