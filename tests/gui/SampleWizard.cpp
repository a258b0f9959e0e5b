#include "SampleWizard.h"

#include <wx/utils.h>

#include <filesystem>

namespace guitest {

void SampleWizardTest::SetUp()
{
    SandboxedTest::SetUp();
    sample_ = testsupport::BinaryDir() + "/sample/tarnwick-sample.run";
    if (!std::filesystem::exists(sample_)) GTEST_SKIP() << "the sample package is not built";
    wxSetEnv("XDG_CONFIG_HOME", InSandbox("config"));
    opener_ = std::make_unique<testsupport::RecordingOpener>(InSandbox("opener"));
    std::filesystem::create_directories(InSandbox("bin"));
    ASSERT_TRUE(ReadSectionTable(sample_, table_));
    installer_ = std::make_unique<CInstaller>(description_, table_, InSandbox("bin/tarnwick-driver"), sample_, "3",
                                              "1", "");
    ASSERT_TRUE(installer_->PackageLoaded());
    RecreateWizard();
}

void SampleWizardTest::RecreateWizard()
{
    if (wizard_) {
        wizard_->Destroy();
        wizard_ = nullptr;
        Pump();
    }
    // Past the intro page, as every run is: choosing its next page sets the install mode and,
    // for a fresh installation, starts the steps anew.
    Wizard().ShowPage(Wizard().Page(WizardPageId::Intro), true);
    Wizard().ShowPage(Wizard().Page(WizardPageId::License), true);
}

void SampleWizardTest::TearDown()
{
    if (wizard_) wizard_->Destroy();
    Pump();
    installer_.reset();
    opener_.reset();
    SandboxedTest::TearDown();
}

MyWizard& SampleWizardTest::Wizard()
{
    if (!wizard_) {
        wizard_ = new MyWizard(nullptr, installer_.get(), &description_, InSandbox("bin/tarnwick-driver"), sample_,
                               &configure_, nullptr);
    }
    return *wizard_;
}

void SampleWizardTest::Show(WizardPageId page)
{
    // By way of a page whose arrival and departure change nothing (the intro page's would set
    // the install mode and the steps).
    const WizardPageId neutral = page == WizardPageId::License ? WizardPageId::Review : WizardPageId::License;
    if (Wizard().GetCurrentPage() == Wizard().Page(page) || !Wizard().GetCurrentPage()) {
        Wizard().ShowPage(Wizard().Page(neutral), false);
    }
    Wizard().ShowPage(Wizard().Page(page), true);
}

}  // namespace guitest
