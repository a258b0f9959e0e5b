#include "LocationTestSupport.h"

#include "GuiTestSupport.h"
#include "ftp/FTPSettings.h"
#include "gui/CFTPBrowserDlg.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace guitest {

void LocationPagesTest::SetUp()
{
    InitCurlLibrary();
    SetActiveMode(false);
    SampleWizardTest::SetUp();
}

void LocationPagesTest::TearDown()
{
    // A test of a page ends with no worker of it left running.
    if (installer_) installer_->WaitUntilIdle(60000);
    SampleWizardTest::TearDown();
    SetActiveMode(false);
}

void Type(wxWindow* window, int id, const wxString& value)
{
    auto* field = dynamic_cast<wxTextCtrl*>(window->FindWindow(id));
    ASSERT_NE(field, nullptr) << "no text field with id " << id;
    field->SetValue(value);
}

void DriveWhenShown(wxDialog* dialog, std::function<void()> drive)
{
    dialog->CallAfter([drive] { drive(); });
}

std::set<wxString> BrowserChildren(CFTPBrowserDlg& browser, const wxTreeItemId& item)
{
    std::set<wxString> names;
    wxTreeItemIdValue cookie;
    wxTreeCtrl* tree = browser.Tree();
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        names.insert(tree->GetItemText(child));
    return names;
}

}  // namespace guitest
