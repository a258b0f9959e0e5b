#include "LocationTestSupport.h"

#include "GuiTestSupport.h"
#include "ftp/FTPSettings.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace guitest {

void SampleWizardTest::SetUp()
{
    SandboxedTest::SetUp();
    InitCurlLibrary();
    SetActiveMode(false);
    wxSetEnv("XDG_CONFIG_HOME", InSandbox("config"));
    std::filesystem::create_directories(InSandbox("bin"));
    const std::string sample = testsupport::BinaryDir() + "/sample/tarnwick-sample.run";
    ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
    ASSERT_TRUE(ReadSectionTable(sample, table_));
    installer_ = std::make_unique<CInstaller>(description_, table_, InSandbox("bin/tarnwick-driver"), sample, "3",
                                              "1", "");
    ASSERT_TRUE(installer_->PackageLoaded());
}

void SampleWizardTest::TearDown()
{
    if (wizard_) wizard_->Destroy();
    Pump();
    if (installer_) installer_->WaitUntilIdle(60000);
    installer_.reset();
    SetActiveMode(false);
    SandboxedTest::TearDown();
}

MyWizard& SampleWizardTest::Wizard()
{
    if (!wizard_) {
        wizard_ = new MyWizard(nullptr, installer_.get(), &description_, InSandbox("bin/tarnwick-driver"),
                               installer_->ExecutablePath(), &configure_, nullptr);
    }
    return *wizard_;
}

bool Until(const std::function<bool()>& pred, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        wxTheApp->Yield(true);
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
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

}  // namespace guitest
