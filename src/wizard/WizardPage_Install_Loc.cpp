/*
 * Runs the local install folder page. Prepare fills the folder from the settings and makes it
 * read-only in the modes that keep an existing location. On Next the folder is normalised and
 * stored, then checked: it must be absolute, and it must exist or be created on request. After
 * that the page vetoes the change and starts the server test with every button disabled. A test
 * result presses Next again, which now passes because check_passed_ is set. A failure warns the
 * user and returns the page to idle, which clears the flag.
 */
#include "wizard/WizardPage_Install_Loc.h"

#include "engine/base/CEngineEvent.h"
#include "engine/run/CInstaller.h"
#include "engine/local/CLocationCheck.h"
#include "gui/GuiText.h"
#include "package/package_description.h"
#include "engine/local/LocationRules.h"
#include "wizard/MyWizard.h"
#include "wizard/Wizard_Panel_Install_Loc.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(WizardPage_Install_Loc, wxWizardPageSimple);

WizardPage_Install_Loc::WizardPage_Install_Loc(MyWizard* wizard) : WizardOrderedPage(wizard, WizardPageId::Install_Loc)
{
    panel_ = new Wizard_Panel_Install_Loc(this, ID_PANEL, wizard);
    PlacePanel(panel_);
    // The wizard's page area follows the largest page: this one asks for all it needs.
    panel_->SetMinSize(wxDefaultSize);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &WizardPage_Install_Loc::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &WizardPage_Install_Loc::OnPageChanging, this);
    // Only the test's result and its failure are handled here; other reports reach no handler of
    // this page.
    Bind(EVT_ENGINE_REPORT, &WizardPage_Install_Loc::OnTestResult, this, ENGINE_EVENT_TEST_RESULT);
    Bind(EVT_ENGINE_REPORT, &WizardPage_Install_Loc::OnTestFailed, this, ENGINE_EVENT_TEST_FAILED);
}

WizardPage_Install_Loc::~WizardPage_Install_Loc()
{
    // The test reports to this page until it ends: let it end before the page goes.
    if (task_started_) {
        // The running task is cancelled first, so the wait for the installer to go idle is not
        // spent on the whole test.
        Installer().CancelCurrent();
        Installer().WaitUntilIdle(60000);
    }
}

void WizardPage_Install_Loc::OnPageChanged(wxWizardEvent& event)
{
    Prepare();
    event.Skip();
}

// The idle state of the page.
void WizardPage_Install_Loc::Prepare()
{
    const int mode = wizard_->InstallMode();
    // These five modes work on a folder that is already chosen, so the field is read-only and
    // takes the button-face colour.
    const bool fixed = mode == kModeContinue || mode == kModeUninstall || mode == kModeConfigure ||
                       mode == kModeUpgrade || mode == kModeRepair;
    wxTextCtrl* field = panel_->FolderField();
    field->SetEditable(!fixed);
    field->SetBackgroundColour(wxSystemSettings::GetColour(fixed ? wxSYS_COLOUR_BTNFACE : wxSYS_COLOUR_WINDOW));
    // Clearing the flag on every showing and every failure makes the next Next check and test
    // again.
    check_passed_ = false;
    const wxString& folder = wizard_->Installer().Settings().local_dir;
    field->ChangeValue(folder);
    wizard_->BackButton()->Enable();
    if (wxButton* cancel = wizard_->CancelButton()) cancel->Enable();
    // Next stays disabled while no folder is known; for example, an empty local_dir leaves only
    // Back and Cancel.
    wizard_->NextButton()->Enable(!folder.empty());
    panel_->ApplyLocationTexts();
}

void WizardPage_Install_Loc::Warn(const wxString& text)
{
    wxMessageBox(text, wizard_->Description().package_name(), wxOK | wxICON_EXCLAMATION, this);
    // Every message of this page is about the folder: the keyboard goes back there.
    wxTextCtrl* folder = panel_->FolderField();
    if (folder->IsEditable()) {
        folder->SetFocus();
        folder->SelectAll();
    }
}

void WizardPage_Install_Loc::OnPageChanging(wxWizardEvent& event)
{
    CInstaller& installer = wizard_->Installer();
    // The folder is stored and written back in normalised form in either direction, so going Back
    // keeps it too.
    const wxString folder = location::LocalFolderFromField(panel_->FolderValue());
    installer.SetLocalFolder(folder);
    panel_->FolderField()->ChangeValue(folder);
    if (!event.GetDirection()) {
        event.Skip();
        return;
    }
    if (wizard_->InstallMode() == kModeContinue) installer.EnsureWorkFolderName();
    // This flag is set only once a test has been started, so the page's own press after a result
    // gets through here.
    if (check_passed_) {
        event.Skip();
        return;
    }
    // The veto comes first: every return below, the refusals included, keeps the wizard on this
    // page.
    event.Veto();
    CLocationCheck location(folder);
    switch (location.Check()) {
        case LOCATION_NOT_ABSOLUTE:
            Warn(location.FailureText(LOCATION_FAILED_NOT_ABSOLUTE));
            return;
        case LOCATION_MISSING:
            if (wxMessageBox(location.CreateQuestion(), wizard_->Description().package_name(),
                             wxYES_NO | wxICON_QUESTION, this) != wxYES)
                return;
            if (!location.Create(installer.Log())) {
                Warn(location.FailureText(LOCATION_FAILED_NOT_MADE) + "\n\n" +
                     Tr("Please check settings then click Next to try again."));
                return;
            }
            break;
        case LOCATION_READY:
            break;
    }
    // The flag is set before the start. If the start fails, Prepare clears it and enables the
    // buttons again.
    check_passed_ = true;
    wizard_->NextButton()->Disable();
    wizard_->BackButton()->Disable();
    if (wxButton* cancel = wizard_->CancelButton()) cancel->Disable();
    task_started_ = true;
    if (!installer.StartServerTest(&poster_)) Prepare();
}

void WizardPage_Install_Loc::OnTestResult(CEngineEvent&)
{
    // A result that arrives after the wizard has left the page does not press Next.
    if (wizard_->GetCurrentPage() != this) return;
    wizard_->NextButton()->Enable();
    wizard_->BackButton()->Enable();
    PressNext();
}

void WizardPage_Install_Loc::OnTestFailed(CEngineEvent& event)
{
    Warn(event.text + "\n\n" + Tr("Please check settings then click Next to try again."));
    Prepare();
}
