// Not a check: pictures of every page and dialog of the driver over the sample package, in
// English and German, for review (bench/screenshots.sh). The intro page shows saved
// installations. Runs only when TARNWICK_SCREENSHOT_DIR names the folder for the pictures.
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "SampleSession.h"

#include "support/support.h"
#include "wizard/MyWizard.h"

#include <gtest/gtest.h>

#include <wx/utils.h>

#include <chrono>
#include <thread>

namespace {

// Lets the window paint, then has ImageMagick copy its rectangle of the screen into
// folder/name.png (reading the screen from this process would hold up the server's drawing).
void Capture(wxWindow& window, const wxString& folder, const std::string& name)
{
    for (int i = 0; i < 10; ++i) {
        window.Refresh();
        window.Update();
        guitest::Pump();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    const wxRect r = window.GetScreenRect();
    const std::string path = std::string(folder.utf8_str()) + "/" + name + ".png";
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " +repage '" + path + "'";
    EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
}

class Screenshot : public testsupport::SandboxedTest, public ::testing::WithParamInterface<guitest::UiLanguage> {};

}  // namespace

TEST_P(Screenshot, EveryPageAndDialog)
{
    wxString folder;
    if (!wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder)) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";
    const std::string prefix = std::string(GetParam().name) == "German" ? "de-" : "en-";
    guitest::SampleSession session(Sandbox(), GetParam());
    ASSERT_EQ(session.Problem(), "");
    session.SaveInstallations();
    int n = 0;
    session.WalkWizard([&](MyWizard& wizard, const std::string& page) {
        Capture(wizard, folder, prefix + std::to_string(++n) + "-" + page);
        const wxSize normal = wizard.GetSize();
        wizard.SetSize(wizard.GetMinSize());
        guitest::Settle(&wizard);
        Capture(wizard, folder, prefix + std::to_string(n) + "-" + page + "-smallest");
        wizard.SetSize(normal);
    });
    session.WalkDialogs([&](wxDialog& dialog, const std::string& name, wxSize) {
        Capture(dialog, folder, prefix + "dialog-" + name);
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot,
                         ::testing::Values(guitest::UiLanguage{"English", wxLANGUAGE_ENGLISH_US},
                                           guitest::UiLanguage{"German", wxLANGUAGE_GERMAN}),
                         [](const ::testing::TestParamInfo<guitest::UiLanguage>& info) {
                             return std::string(info.param.name);
                         });
