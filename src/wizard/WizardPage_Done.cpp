/*
 * Builds and drives the wizard's last page: a white panel beside an optional picture, holding a
 * heading, a result text, a hidden log button and check boxes for the readme and the configuration
 * tool. When the page shows, it chooses a failure, remaining-tasks or success text, except in
 * configure mode, and queues a message about permissions the FTP server could not set. When the
 * page is left, it records whether configuration should follow, may open the readme, and runs the
 * installer's final step, opening any script path it returns. The readme is written into a new
 * temporary folder through an exclusive open that refuses existing names and links.
 */
#include "wizard/WizardPage_Done.h"

#include "engine/base/CEngineEvent.h"
#include "engine/web/CFinalStep.h"
#include "engine/run/CInstaller.h"
#include "engine/run/RemainingTasks.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "platform/TempFiles.h"
#include "platform/TextBytes.h"
#include "translation/localised_files.h"
#include "gui/GuiText.h"
#include "gui/Keyboard.h"
#include "wizard/MyWizard.h"
#include "wizard/WizardPage_Actions.h"
#include "wizard/WizardPictures.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/file.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <fcntl.h>
#include <unistd.h>

wxIMPLEMENT_CLASS(WizardPage_Done, wxWizardPageSimple);

WizardPage_Done::WizardPage_Done(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Done)
{
    BuildLayout();
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Done::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Done::OnPageChanging, this);
    // Only engine reports with the error id reach this handler. PostPermissionAdvice queues such
    // an event to this page, so its message box opens after the page change has finished rather
    // than inside it.
    Bind(EVT_ENGINE_REPORT, &WizardPage_Done::OnPermissionAdvice, this, ENGINE_EVENT_ERROR);
}

void WizardPage_Done::BuildLayout()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Without a picture the white panel takes the whole page (no empty grey column).
    const wxBitmap picture = WelcomePicture(wizard_->Description(), *this);
    if (picture.IsOk()) {
        // The picture has a fixed 164 x 314 size and proportion 0, so only the white panel
        // stretches with the page.
        row->Add(new wxStaticBitmap(this, wxID_STATIC, picture, wxDefaultPosition, wxSize(164, 314), wxBORDER_NONE),
                 0);
    }
    panel_ = new FocusPassingPanel(this, ID_PANEL);
    panel_->SetBackgroundColour(*wxWHITE);
    row->Add(panel_, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // A 5 x 10 spacer leaves room above the heading.
    column->Add(5, 10);
    heading_ = new wxStaticText(panel_, wxID_STATIC, Tr("Install wizard Completed"));
    heading_->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                             "Microsoft Sans Serif"));
    column->Add(heading_, 0, wxLEFT | wxRIGHT, 10);
    main_text_ = new wxStaticText(
        panel_, wxID_STATIC,
        Tr("This wizard has successfully completed all installation tasks.\n\nClick Finish to exit the wizard."));
    column->Add(main_text_, 0, wxALL, 10);
    view_log_ = new wxButton(panel_, ID_VIEW_LOG, Tr("View &Log"));
    // ShowFailure shows the button, while ShowSuccess and ShowRemaining hide it again.
    view_log_->Hide();
    column->Add(view_log_, 0, wxLEFT | wxRIGHT, 10);
    view_readme_ = new wxCheckBox(panel_, ID_VIEW_README, Tr("View &Readme"));
    column->Add(view_readme_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    run_configuration_ = new wxCheckBox(panel_, ID_CONFIGURE, Tr("Run Configuration &Tool"));
    // The box starts ticked. ShowFailure clears it, and OnPageChanging reads it only when the run
    // did not fail and the package has configuration files.
    run_configuration_->SetValue(true);
    column->Add(run_configuration_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    panel_->SetSizer(column);
    // The texts take the panel's white. Check boxes stay transparent over it: GTK draws a check
    // box that has a background colour of its own without its tick. The log's button keeps its own.
    for (wxWindow* control : panel_->GetChildren()) {
        if (control != view_log_ && !dynamic_cast<wxCheckBox*>(control)) control->SetBackgroundColour(*wxWHITE);
    }
    SetSizer(row);
    view_log_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { wizard_->Installer().Log().ViewLog(); });
}

// Both getters read back the labels, so they return whatever the last Show call set.
wxString WizardPage_Done::Heading() const { return heading_->GetLabel(); }
wxString WizardPage_Done::MainText() const { return main_text_->GetLabel(); }

void WizardPage_Done::OnPageChanged(wxWizardEvent& event)
{
    // On this page Cancel and Back are off in every mode, and Next is enabled so the wizard can be
    // finished.
    wizard_->CancelButton()->Disable();
    // Configure mode shows no result of a run. The readme box is hidden, and the configuration box
    // keeps its ticked state but cannot be changed, so OnPageChanging still asks for configuration
    // when configuration files exist.
    if (wizard_->InstallMode() == kModeConfigure) {
        main_text_->SetLabel(Tr("Please click Finish to exit this wizard and configure the application.") + "\n");
        view_readme_->Hide();
        run_configuration_->Disable();
    } else {
        PostPermissionAdvice();
        const engine_settings& settings = wizard_->Installer().Settings();
        // Failure takes precedence over remaining tasks, and remaining tasks take precedence over
        // success.
        const remaining_tasks remaining = RemainingTasks(wizard_->Description(), settings.http_enabled, settings.steps);
        if (wizard_->InstallationFailed()) ShowFailure();
        else if (remaining.Any()) ShowRemaining(remaining);
        else ShowSuccess();
    }
    panel_->Layout();
    Layout();
    wizard_->NextButton()->Enable();
    wizard_->BackButton()->Disable();
    event.Skip();
}

void WizardPage_Done::ShowSuccess()
{
    const package_description& description = wizard_->Description();
    const wxString name = description.package_name();
    const bool has_config = !description.config_files().empty();
    heading_->SetLabel(Tr("Install wizard Completed"));
    view_log_->Hide();
    run_configuration_->Show(has_config);
    // An interactive post-install script that does not wait for configuration gets its own text,
    // which depends on whether HTTP is enabled in the engine's settings.
    if (!description.post_install_script().empty() && description.post_install_interactive() &&
        !description.post_install_after_config()) {
        main_text_->SetLabel(Tr("This wizard has successfully completed all installation tasks.") + "\n\n" +
                             wxString::Format(wizard_->Installer().Settings().http_enabled
                                                  ? Tr("Click Finish to configure %s.\n")
                                                  : Tr("You may need to run this installer again to complete "
                                                       "configuration of %s using the target web server.\n"),
                                              name));
    } else if (has_config) {
        main_text_->SetLabel(Tr("This wizard has successfully completed all installation tasks.") + "\n" +
                             Tr("The application must be configured before use.") + "\n\n" +
                             wxString::Format(Tr("Click Finish to exit the wizard and configure %s."), name) + "\n");
    } else {
        main_text_->SetLabel(
            Tr("This wizard has successfully completed all installation tasks.\n\nClick Finish to exit the wizard."));
    }
    // What the post-install script answered stays in view with the result, not only in the log.
    if (auto* actions = dynamic_cast<WizardPage_Actions*>(wizard_->Page(WizardPageId::Actions))) {
        wxString output = actions->ScriptOutput();
        // Trim removes trailing whitespace only, so script output made of blank lines adds nothing
        // to the text.
        output.Trim();
        if (!output.empty()) main_text_->SetLabel(main_text_->GetLabel() + "\n" + Tr("Post-install script output:") +
                                                   "\n" + output + "\n");
        wxString summary = actions->UpgradeSummary();
        summary.Trim();
        if (!summary.empty()) main_text_->SetLabel(main_text_->GetLabel() + "\n" + summary + "\n");
    }
    // The readme box shows only when the package names a readme, and OnPageChanging opens the
    // readme only while the box is shown.
    view_readme_->Show(!description.readme().name.empty());
}

// The cause as the sequence gave it up on, the same words as the log's "Installation failed"
// line; the log itself is one click away.
void WizardPage_Done::ShowFailure()
{
    heading_->SetLabel(Tr("Installation Failed"));
    wxString cause = wizard_->FailureCause();
    cause.Trim();
    wxString text = Tr("The installation could not be completed.") + "\n\n";
    // Without a recorded cause, the text points to the log instead.
    if (!cause.empty()) text += Tr("Cause, as recorded in the log:") + "\n" + cause + "\n\n";
    else text += Tr("The log records what happened.") + "\n\n";
    main_text_->SetLabel(text + Tr("You may run this installer again to complete the tasks.") + "\n");
    // A cause can carry a long line (an address, a server's answer): it wraps within the panel.
    const int width = panel_->GetClientSize().x - 20;
    if (width > 100) main_text_->Wrap(width);
    view_log_->Show();
    view_readme_->Hide();
    run_configuration_->SetValue(false);
    run_configuration_->Hide();
}

// The files are in place, but the tasks that need the web server wait for a later run.
void WizardPage_Done::ShowRemaining(const remaining_tasks& remaining)
{
    const package_description& description = wizard_->Description();
    heading_->SetLabel(Tr("Installation Not Yet Complete"));
    wxString text = Tr("The application's files are installed, but these tasks need the web server\nand have not "
                       "run yet:") +
                    "\n";
    // Each remaining task adds its own indented line.
    if (remaining.loader_check) text += "    - " + Tr("the check and installation of the Quorvex Loaders") + "\n";
    if (remaining.post_install) text += "    - " + Tr("the post-install script") + "\n";
    text += "\n" + Tr("To finish the installation once the web server is running, run this installer\nagain, choose "
                      "\"Continue previous install\" and enter the web server's address.") +
            "\n";
    main_text_->SetLabel(text);
    view_log_->Hide();
    run_configuration_->Show(!description.config_files().empty());
    view_readme_->Show(!description.readme().name.empty());
}

// Permissions the FTP server would not let the installer set: listed once the page is visible.
void WizardPage_Done::PostPermissionAdvice()
{
    const package_description& description = wizard_->Description();
    const std::vector<permission_entry> permissions = description.permission_list();
    // The method returns unless all of these hold: chmod does not work on the server, the package
    // asks for the warning, there are entries, and the installation is remote.
    if (wizard_->Installer().Capabilities().chmod_works || !description.enable_perms_warning() ||
        permissions.empty() || !wizard_->Installer().IsRemote()) {
        return;
    }
    wxString text = Tr("The FTP server does not support the setting\nof file or folder permissions.") + "\n\n" +
                    Tr("The following permissions can be set manually\nin order to secure this product.") + "\n\n" +
                    Tr("Permissions are given in the format of the UNIX\n'chmod' command:") + "\n\n";
    // Each entry adds one line, the path followed by the mode.
    for (const permission_entry& entry : permissions) text += entry.path + " " + entry.mode + "\n";
    // The event is created on the heap because wxQueueEvent takes ownership of it and delivers it
    // later to this page.
    auto* advice = new CEngineEvent(EVT_ENGINE_REPORT, ENGINE_EVENT_ERROR);
    advice->text = text;
    wxQueueEvent(this, advice);
}

void WizardPage_Done::OnPermissionAdvice(CEngineEvent& event)
{
    const wxString caption = wizard_->Description().package_name() + " Setup";
    wxMessageBox(event.text, caption, wxOK | wxICON_EXCLAMATION, this);
    event.Skip();
}

void WizardPage_Done::OnPageChanging(wxWizardEvent& event)
{
    CInstaller& installer = wizard_->Installer();
    const package_description& description = wizard_->Description();
    const int mode = wizard_->InstallMode();
    const bool failed = wizard_->InstallationFailed();
    // After a failure, neither configuration nor the readme is offered.
    if (!failed) {
        const bool has_config = !description.config_files().empty();
        // Only a forward move arms configuration afterwards, and only for the listed modes, for a
        // package with configuration files and with the box ticked.
        if (event.GetDirection() &&
            (mode == kModeFresh || mode == kModeContinue || mode == kModeConfigure || mode == kModeUpgrade ||
             mode == kModeRepair) &&
            has_config && run_configuration_->GetValue()) {
            wizard_->SetConfigureAfterwards(true);
        }
        if (view_readme_->IsShown() && view_readme_->GetValue()) OpenReadme();
    }
    // An upgrade that did not end keeps the old version's record: a later run continues it or
    // rolls it back.
    const bool upgrade = mode == kModeUpgrade || mode == kModeRepair;
    if (!(upgrade && failed)) {
        // The final step runs for every outcome except a failed upgrade or repair. Its second
        // argument is true for fresh, continue, upgrade and repair modes and false for any other
        // mode, and a non-empty returned path is opened on the desktop.
        const wxString script = installer.FinalStep(installer.LocalisedFiles().CurrentLocale())
                                    .Finish(failed, mode == kModeFresh || mode == kModeContinue || upgrade);
        if (!script.empty()) platform::OpenWithDesktop(script);
    }
    event.Skip();
}

void WizardPage_Done::OpenReadme()
{
    CInstaller& installer = wizard_->Installer();
    const wxString text = installer.LocalisedFiles().LocalisedDocument(wizard_->Description().readme());
    // An empty localised readme writes and opens nothing.
    if (text.empty()) return;
    // A private folder: the fixed names are never looked up where others can plant files.
    const wxString folder = platform::CreateTempFolder("tarnwick-readme-");
    // An empty folder path means no folder was made, so the readme is skipped.
    if (folder.empty()) return;
    const wxString path = WriteReadme(folder, text);
    if (!path.empty()) platform::OpenWithDesktop(path);
}

wxString WizardPage_Done::WriteReadme(const wxString& folder, const wxString& text)
{
    // The text is converted to bytes once, before any file name is tried.
    const std::string bytes = platform::BytesFromText(text);
    // Names run from Installer-Readme-0.txt upward; a name that cannot be opened is skipped and
    // the next one is tried.
    for (int i = 0; i < kReadmeNames; ++i) {
        const wxString path = folder + "/" + wxString::Format("Installer-Readme-%i.txt", i);
        // O_EXCL with O_CREAT fails on any existing name, link or file, so only a newly created
        // file with mode 0600 is written, and O_CLOEXEC keeps the descriptor from programs started
        // later.
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        // wxFile takes the descriptor and closes it when it goes out of scope, on both returns.
        wxFile file(fd);
        // A short write returns an empty path without trying another name, so a partial readme is
        // never opened.
        if (file.Write(bytes.data(), bytes.size()) == bytes.size()) return path;
        return wxString();
    }
    // When every name fails to open, an empty path is returned and nothing is opened.
    return wxString();
}
