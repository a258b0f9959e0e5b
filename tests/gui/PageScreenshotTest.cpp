// Draws the web server, review, progress and done pages over the sample package, in English and
// in German (the sample's catalog), and checks that each fits its texts (nothing cut, nothing
// overlapping). With TARNWICK_SCREENSHOT_DIR naming a folder it also saves pictures of the wizard
// for review (bench/screenshots.sh).
#include "LayoutCheck.h"
#include "SampleWizard.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/EngineCodes.h"
#include "translation/Translate.h"
#include "translation/localised_files.h"
#include "wizard/WizardPage_Actions.h"
#include "wizard/WizardPage_HTTP.h"
#include "wizard/Wizard_Panel_Actions.h"
#include "wizard/Wizard_Panel_HTTP.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

using P = WizardPageId;

namespace {

class PageScreenshots : public guitest::SampleWizardTest {
protected:
    void Shoot(const wxString& name)
    {
        guitest::Settle(&Wizard());
        guitest::ExpectCleanLayout(&Wizard(), name.ToStdString());
        if (folder_.empty()) return;
        // Mapped anew, so that the X server without a window manager gets the whole window drawn.
        Wizard().Hide();
        guitest::Pump();
        Wizard().Show();
        for (int i = 0; i < 20; ++i) {  // let the window manager-less X server map and paint it
            guitest::Pump();
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Read back from the X server itself: the toolkit's screen context keeps the first picture.
        const wxRect rect = Wizard().GetScreenRect();
        const wxString file = folder_ + "/" + name + ".png";
        const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d +repage '%s'", rect.width,
                                                  rect.height, rect.x, rect.y, file);
        EXPECT_EQ(testsupport::RunCommand(command.ToStdString()), 0) << command;
    }

    void ShootPages(const wxString& language)
    {
        RecreateWizard();
        Wizard().Show();
        engine_settings& s = Settings();
        s.remote = true;
        s.ftp_host = "127.0.0.1";  // nothing listens: the progress page's own start fails at once
        s.ftp_port = 1;
        s.ftp_user = "shop";
        s.ftp_password = "secret12";
        s.ftp_dir = "www/";
        s.http_url = "http://www.example.org/";
        s.http_enabled = true;

        Show(P::HTTP);
        auto& http = PageOf<WizardPage_HTTP>(P::HTTP);
        for (int code : {STAGE_CAPS_PLACE_ENCODED_SCRIPT, STAGE_CAPS_PLACE_SETUP_SCRIPT, STAGE_CAPS_ENCODED_SCRIPT_URL}) {
            auto* stage = new CEngineEvent(EVT_ENGINE_REPORT, ENGINE_EVENT_STAGE);
            stage->code = code;
            wxQueueEvent(&http, stage);
        }
        Shoot("7-web-server-" + language);
        EngineTestAccess::Progress(*installer_).server_verified = true;  // leaves the page without a test

        server_capabilities caps = installer_->Capabilities();
        caps.chmod_works = true;
        caps.server_software = "Apache/2.4.57 (Debian)";
        caps.php_major = 8;
        caps.php_minor = 2;
        caps.php_patch = 7;
        caps.extension_folder = "/usr/lib/php/20220829";
        EngineTestAccess::SetCapabilities(*installer_, caps);
        Show(P::Review);
        Shoot("8-review-" + language);

        Show(P::Actions);
        auto& actions = PageOf<WizardPage_Actions>(P::Actions);
        actions.CancelWork();
        guitest::Pump();
        actions.StartClock(0);
        actions.ShowStage(STAGE_UPLOAD, Translate("Transferring Package"), 1000);
        CEngineEvent report(EVT_ENGINE_REPORT, ENGINE_EVENT_PROGRESS);
        report.code = STAGE_UPLOAD;
        report.name = "tarnwick-sample/lib/functions.php";
        report.item_done = 40 * 1024;
        report.item_total = 96 * 1024;
        report.overall_done = 2000 * 1024;
        report.overall_total = 7300 * 1024;
        report.rate_bytes = 2000 * 1024;
        report.index = 180;
        report.count = 583;
        actions.ShowProgress(report, 40 * 1000);
        report.overall_done = report.rate_bytes = 2600 * 1024;  // five seconds on: 120 KB/s
        report.index = 211;
        actions.ShowProgress(report, 45 * 1000);
        Shoot("9-progress-" + language);
        // The tidy after the post-install script, whose output stands in the current file's place.
        actions.ShowStepLines(STEP_TIDY, Translate("Removing temporary files"));
        actions.Panel()->ShowScriptOutput("Database tables created.\nOK");
        Shoot("9-progress-script-output-" + language);
        actions.Panel()->ShowScriptOutput(wxEmptyString);

        s.steps.package_uploaded = true;
        s.steps.product_verified = true;
        Show(P::Done);
        Shoot("10-done-" + language);
        s.steps.product_verified = false;
        s.http_enabled = false;
        Show(P::Done);
        Shoot("10-done-remaining-" + language);
        Wizard().SetInstallationFailed(true);
        Wizard().SetFailureCause(Translate("A Quorvex Loader is required to complete installation.\n") +
                                 Translate("Please check your internet connection and try again later.\n"));
        Show(P::Done);
        Shoot("10-done-failed-" + language);
        Wizard().SetInstallationFailed(false);
        s.http_enabled = true;
        Wizard().Hide();
    }

    wxString folder_;
};

}  // namespace

TEST_F(PageScreenshots, LaterPagesFitTheirTextsInEnglishAndGerman)
{
    wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder_);
    guitest::ModalScript script;  // the permission advice on the done page
    ShootPages("en");
    std::unique_ptr<wxLocale> german =
        SetUpLocale("", installer_->LocalisedFiles().FilesFolder(), wxLANGUAGE_GERMAN);
    ASSERT_EQ(Translate("&Install"), "&Installieren");
    ShootPages("de");
    RecreateWizard();  // made again in English before the locale goes
}
