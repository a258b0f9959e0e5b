#pragma once
// The sample wizard for the tests of the location pages and the FTP folder browser (curl ready,
// passive mode first, the run's log at hand), and typing into and driving dialogs.
#include "SampleWizard.h"

#include <wx/string.h>
#include <wx/treebase.h>

#include <functional>
#include <set>
#include <string>

class CFTPBrowserDlg;
class wxDialog;
class wxTimer;

namespace guitest {

class LocationPagesTest : public SampleWizardTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string LogText() { return testsupport::ReadFile(installer_->Log().LogPath().ToStdString()); }
};

// Sets a text control found by id below window, as typing would (text events included).
void Type(wxWindow* window, int id, const wxString& value);

// Calls drive on the dialog once its modal loop runs.
void DriveWhenShown(wxDialog* dialog, std::function<void()> drive);

// The names the folder browser shows below item.
std::set<wxString> BrowserChildren(CFTPBrowserDlg& browser, const wxTreeItemId& item);

// Polls the open browser with poll every 50 ms until pick names a folder (a valid item): it is
// selected and the browser ends with OK. After a minute without one the browser ends with Cancel.
void FinishBrowserWhen(wxTimer& poll, CFTPBrowserDlg* browser, std::function<wxTreeItemId()> pick);

}  // namespace guitest
