#pragma once
// The wizard over the built sample package (package folder "tarnwick-sample", changeable, with
// the helper scripts), for the tests of the location pages and the FTP folder browser, and
// bounded waiting that keeps the toolkit's events and timers running.
#include "engine/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/support.h"
#include "wizard/MyWizard.h"

#include <functional>
#include <memory>
#include <string>

class wxDialog;
class wxTextCtrl;

namespace guitest {

class SampleWizardTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MyWizard& Wizard();
    void Show(WizardPageId page) { Wizard().ShowPage(Wizard().Page(page), true); }
    WizardPageId Current() { return Wizard().IdOf(Wizard().GetCurrentPage()); }
    std::string LogText() { return testsupport::ReadFile(installer_->Log().LogPath().ToStdString()); }

    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
    MyWizard* wizard_ = nullptr;
    bool configure_ = false;
};

// Runs the toolkit's events, idle handling and timers until pred() holds or the time is up.
bool Until(const std::function<bool()>& pred, int timeout_ms = 60000);

// Sets a text control found by id below window, as typing would (text events included).
void Type(wxWindow* window, int id, const wxString& value);

// Calls drive on the dialog once its modal loop runs.
void DriveWhenShown(wxDialog* dialog, std::function<void()> drive);

}  // namespace guitest
