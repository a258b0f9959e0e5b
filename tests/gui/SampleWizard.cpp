#include "SampleWizard.h"

#include <wx/utils.h>

#include <filesystem>

namespace guitest {

std::unique_ptr<CInstaller> OpenDriverEngine(const std::string& sandbox, const std::string& package,
                                             section_table& table, package_description& description)
{
    std::filesystem::create_directories(sandbox + "/bin");
    if (!ReadSectionTable(package, table)) {
        ADD_FAILURE() << "cannot read the package " << package;
        return nullptr;
    }
    return std::make_unique<CInstaller>(description, table, sandbox + "/bin/tarnwick-driver", package, "3", "1", "");
}

MyWizard* NewDriverWizard(CInstaller& installer, package_description& description, const std::string& sandbox,
                          const std::string& package, bool* configure, wxLocale* locale)
{
    return new MyWizard(nullptr, &installer, &description, sandbox + "/bin/tarnwick-driver", package, configure,
                        locale);
}

void SampleWizardTest::SetUp()
{
    SandboxedTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(testsupport::FindSamplePackage(&sample_));
    wxSetEnv("XDG_CONFIG_HOME", InSandbox("config"));
    opener_ = std::make_unique<testsupport::RecordingOpener>(InSandbox("opener"));
    installer_ = OpenDriverEngine(Sandbox(), sample_, table_, description_);
    ASSERT_TRUE(installer_ && installer_->PackageLoaded());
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
        wizard_ = NewDriverWizard(*installer_, description_, Sandbox(), sample_, &configure_);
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
