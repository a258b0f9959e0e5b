#pragma once
// The wizard over the sample package (built by the build: licence, readme, notes, a
// configuration file, a permission list, a post-install script and encoded files, so it needs
// its web server), with a private store, driver folder and opener in the test's sandbox.
#include "GuiTestSupport.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/RecordingOpener.h"
#include "support/support.h"
#include "wizard/MyWizard.h"
#include "support/EngineTestAccess.h"

#include <memory>

class wxLocale;

namespace guitest {

// The engine over package as the driver at sandbox + "/bin/tarnwick-driver" makes it at start-up
// (the package's catalogs and localised files go below that folder). Null, with a failure of
// the calling test, when the package cannot be read.
std::unique_ptr<CInstaller> OpenDriverEngine(const std::string& sandbox, const std::string& package,
                                             section_table& table, package_description& description);
// The wizard over that engine as the driver makes it: not shown and not run; the caller destroys
// it.
MyWizard* NewDriverWizard(CInstaller& installer, package_description& description, const std::string& sandbox,
                          const std::string& package, bool* configure, wxLocale* locale = nullptr);

class SampleWizardTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MyWizard& Wizard();
    // A new wizard (after a change of language, say), already past the intro page.
    void RecreateWizard();
    template <typename Page>
    Page& PageOf(WizardPageId id)
    {
        return *dynamic_cast<Page*>(Wizard().Page(id));
    }
    // Shows the page as the wizard does when it arrives there going forward (from the licence
    // page, which changes nothing).
    void Show(WizardPageId page);
    WizardPageId Current() { return Wizard().IdOf(Wizard().GetCurrentPage()); }
    engine_settings& Settings() { return EngineTestAccess::Settings(*installer_); }

    std::string sample_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
    MyWizard* wizard_ = nullptr;
    bool configure_ = false;
    std::unique_ptr<testsupport::RecordingOpener> opener_;
};

}  // namespace guitest
