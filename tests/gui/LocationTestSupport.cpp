/*
 * Shared helpers for the location page tests. SetUp readies curl and passive mode before the base
 * wizard is built. TearDown waits for the installer's worker before the base teardown, then
 * restores passive mode. The other helpers type into fields, queue dialog actions, list browser
 * folders and poll the browser until it can be finished.
 */
#include "LocationTestSupport.h"

#include "GuiTestSupport.h"
#include "ftp/FTPSettings.h"
#include "gui/CFTPBrowserDlg.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <memory>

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
    // CallAfter only queues drive, so calling this before ShowModal makes it run inside the modal
    // loop.
    dialog->CallAfter([drive] { drive(); });
}

std::set<wxString> BrowserChildren(CFTPBrowserDlg& browser, const wxTreeItemId& item)
{
    std::set<wxString> names;
    wxTreeItemIdValue cookie;
    wxTreeCtrl* tree = browser.Tree();
    // The cookie carries the iteration state between GetFirstChild and GetNextChild.
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        names.insert(tree->GetItemText(child));
    return names;
}

void FinishBrowserWhen(wxTimer& poll, CFTPBrowserDlg* browser, std::function<wxTreeItemId()> pick)
{
    // The counter is shared so each copy of the handler sees the same count.
    auto ticks = std::make_shared<int>(0);
    // The handler keeps a reference to poll, so the timer must outlive its running.
    poll.Bind(wxEVT_TIMER, [&poll, browser, pick, ticks](wxTimerEvent&) {
        const wxTreeItemId item = pick();
        if (item.IsOk()) {
            poll.Stop();
            browser->Tree()->SelectItem(item);
            browser->Finish(true);
        } else if (++*ticks > 1200) {
            poll.Stop();
            browser->Finish(false);
        }
    });
    poll.Start(50);
}

}  // namespace guitest
