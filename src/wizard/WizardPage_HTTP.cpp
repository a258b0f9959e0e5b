#include "wizard/WizardPage_HTTP.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "engine/base/ProgressTexts.h"
#include "engine/base/EngineCodes.h"
#include "gui/CHTTPAuthDlg.h"
#include "package/package_description.h"
#include "platform/UrlEscaping.h"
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

WizardPage_HTTP::WizardPage_HTTP(MyWizard* wizard)
    : WizardOrderedPage(wizard, WizardPageId::HTTP), poster_(this), test_listener_(wizard)
{
    panel_ = new Wizard_Panel_HTTP(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_HTTP::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_HTTP::OnPageChanging, this);
    Bind(EVT_ENGINE_REPORT, &WizardPage_HTTP::OnStage, this, ENGINE_EVENT_STAGE);
    Bind(EVT_ENGINE_REPORT, &WizardPage_HTTP::OnDone, this, ENGINE_EVENT_DONE);
    Bind(EVT_ENGINE_REPORT, &WizardPage_HTTP::OnError, this, ENGINE_EVENT_ERROR);
}

WizardPage_HTTP::~WizardPage_HTTP()
{
    if (Installer().Listener() == &poster_) Installer().SetListener(nullptr);
}

wxString WizardPage_HTTP::NormaliseAddress(const wxString& typed)
{
    wxString address = Trim(typed);
    if (address.empty()) return address;
    if (!address.EndsWith("/")) address += "/";
    const wxString lower = address.Lower();
    if (!lower.Contains("http://") && !lower.Contains("https://")) address = "http://" + address;
    return address;
}

void WizardPage_HTTP::TestListener::OnTestResult(bool found)
{
    wizard_->Installer().Progress().web_address_verified = found;
}

void WizardPage_HTTP::OnPageChanged(wxWizardEvent& event)
{
    ResetPage();
    event.Skip();
}

void WizardPage_HTTP::ResetPage()
{
    CInstaller& installer = wizard_->Installer();
    const engine_settings& settings = installer.Settings();
    wxString instructions;
    if (settings.remote) {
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
        instructions += "\n" + wxString::Format(Tr("The installer creates the folder '%s' inside it:\ndo not add "
                                                    "'%s' to the URL."),
                                                 settings.package_folder_name, settings.package_folder_name);
    }
    panel_->SetInstructions(instructions);

    SetTesting(false);
    // Continuing an installation whose web address is known: the address stays as it was.
    if (wizard_->InstallMode() == kModeContinue && !wizard_->PreviousSummary().WebUrl().empty()) {
        panel_->SetAddressEditable(false);
        panel_->NotRunning()->Disable();
    }
    installer.Progress().web_address_verified = false;
    panel_->SetStatus(wxEmptyString);
    installer.SetListener(&poster_);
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
    engine_settings& settings = installer.Settings();
    const wxString previous = settings.http_url;
    settings.http_url = NormaliseAddress(panel_->Address()->GetValue());
    if (!event.GetDirection()) return;

    if (!wizard_->NextButton()->IsEnabled()) {  // pressed by the page after a passed test
        EnableButtons(true);
        return;
    }
    const wxString caption = wizard_->Description().package_name();
    const bool not_running = panel_->NotRunning()->GetValue();
    if (not_running && settings.http_enabled) {
        const wxString text =
            wxString::Format(Tr("The %s installer requires access to a\nweb server for some installation tasks.\n\n"),
                             caption) +
            Tr("Installation can be completed by running this installer\nagain at a later time\n");
        if (wxMessageBox(text, caption, wxOK | wxCANCEL | wxICON_INFORMATION, this) != wxOK) {
            veto();
            return;
        }
    }
    settings.http_enabled = !not_running;
    if (settings.http_url != previous) {
        settings.steps.post_install_script = false;
        settings.steps.product_configured = false;
        installer.Progress().server_verified = false;
    }
    if (wizard_->InstallMode() == kModeContinue && settings.steps.package_uploaded &&
        settings.steps.product_verified) {
        return;
    }
    if (settings.http_enabled && (settings.http_url.empty() || settings.http_url == "http://")) {
        wxMessageBox(Tr("Please enter a valid URL for your web server\nor check 'My web server is not running "
                        "yet',\nthen click Next to try again."),
                     caption, wxOK | wxICON_EXCLAMATION, this);
        FocusAddress();
        veto();
        return;
    }
    if (installer.Progress().server_verified || !settings.http_enabled) return;

    veto();
    SetTesting(true);
    EnableButtons(false);
    if (!installer.StartHttpTest(&test_listener_)) ResetPage();
}

void WizardPage_HTTP::OnStage(CEngineEvent& event)
{
    const int code = event.code;
    if (code == STAGE_REMOVE_FTP || code == STAGE_REMOVE_LOCAL) return;  // a removal's stages belong to another page
    if (code == STAGE_CAPS_PLACE_ENCODED_SCRIPT) g_test_step = 0;
    ++g_test_step;
    panel_->SetStatus(
        PleaseWaitText(wxString::Format(Tr("Testing server capabilities (step %i of %i)"), g_test_step, kShownSteps)));
}

void WizardPage_HTTP::OnDone(CEngineEvent& event)
{
    if (event.code != DONE_HTTP_TEST) return;
    wizard_->Installer().Progress().server_verified = true;
    busy_.reset();
    PressNext();
}

void WizardPage_HTTP::OnError(CEngineEvent& event)
{
    busy_.reset();
    CInstaller& installer = wizard_->Installer();
    if (event.text == "ACCESS") {
        CHTTPAuthDlg login(this, &installer, &wizard_->Description(), false, ID_LOGIN_DIALOG, wxEmptyString,
                           wxDefaultPosition, wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        const bool given = login.ShowModal() == wxID_OK;
        ResetPage();
        if (given) {
            installer.Settings().http_user = login.GetUser();
            installer.Settings().http_password = login.GetPassword();
            PressNext();  // the test runs again with the details
        }
        return;
    }
    wxMessageBox(event.text, wizard_->Description().package_name(), wxOK | wxICON_EXCLAMATION, this);
    ResetPage();
    FocusAddress();
}

void WizardPage_HTTP::FocusAddress()
{
    // The address is what a failed test asks to mend (unless it is kept as it was).
    wxTextCtrl* address = panel_->Address();
    if (!address->IsEditable() || !address->IsEnabled()) return;
    address->SetFocus();
    address->SelectAll();
}
