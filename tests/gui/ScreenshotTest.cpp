// Not checks: draw windows as the user sees them and save pictures of them for review
// (bench/screenshots.sh): every page and dialog of the driver over the sample package in English
// and German, and the configuration tool with its editor. They run only when
// TARNWICK_SCREENSHOT_DIR names the folder for the pictures; TARNWICK_SCREENSHOT_CATALOGS names a
// folder of catalogs (<locale>/driver.mo) for the configuration tool's German pictures.
#include "GuiTestSupport.h"
#include "LayoutCheck.h"
#include "SampleSession.h"
#include "Screenshot.h"

#include "config/CConfigurator.h"
#include "config/CEditor.h"
#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/support.h"
#include "wizard/MyWizard.h"
#include "support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <functional>
#include <filesystem>

namespace {

wxString PictureFolder()
{
    wxString folder;
    wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder);
    return folder;
}

// Shows the dialog modally, as the program does, and saves its picture once ready() holds.
void ShowModalAndSave(wxDialog& dialog, const wxString& path, const std::function<bool()>& ready = nullptr)
{
    wxTimer timer;
    int waited = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (++waited < 10 || (ready && !ready() && waited < 200)) return;
        timer.Stop();
        guitest::SaveScreenshot(dialog, path);
        dialog.EndModal(wxID_OK);
    });
    timer.Start(100);
    dialog.ShowModal();
}

// The German catalog while alive, when the script gave one.
class GermanTexts {
public:
    GermanTexts()
    {
        wxString catalogs;
        if (!wxGetEnv("TARNWICK_SCREENSHOT_CATALOGS", &catalogs)) return;
        auto* translations = new wxTranslations;
        wxTranslations::Set(translations);
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(catalogs);
        translations->SetLanguage("de_DE");
        loaded_ = translations->AddCatalog("driver");
    }
    ~GermanTexts() { wxTranslations::Set(nullptr); }
    bool Loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

}  // namespace

class Screenshot : public testsupport::SandboxedTest, public ::testing::WithParamInterface<guitest::UiLanguage> {};

// Every page (with saved installations on the intro page) at the normal and the smallest size,
// and every dialog.
TEST_P(Screenshot, EveryPageAndDialog)
{
    if (PictureFolder().empty()) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";
    const wxString prefix = PictureFolder() + "/" + (std::string(GetParam().name) == "German" ? "de-" : "en-");
    guitest::SampleSession session(Sandbox(), GetParam());
    ASSERT_EQ(session.Problem(), "");
    session.SaveInstallations();
    int n = 0;
    session.WalkWizard([&](MyWizard& wizard, const std::string& page) {
        const wxString name = prefix + std::to_string(++n) + "-" + page;
        guitest::SaveScreenshot(wizard, name + ".png");
        const wxSize normal = wizard.GetSize();
        wizard.SetSize(wizard.GetMinSize());
        guitest::Settle(&wizard);
        guitest::SaveScreenshot(wizard, name + "-smallest.png");
        wizard.SetSize(normal);
    });
    session.WalkDialogs([&](wxDialog& dialog, const std::string& name, wxSize) {
        guitest::SaveScreenshot(dialog, prefix + "dialog-" + name + ".png");
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshot,
                         ::testing::Values(guitest::UiLanguage{"English", wxLANGUAGE_ENGLISH_US},
                                           guitest::UiLanguage{"German", wxLANGUAGE_GERMAN}),
                         [](const ::testing::TestParamInfo<guitest::UiLanguage>& info) {
                             return std::string(info.param.name);
                         });

// The tool over a local installation of the sample, and its editor with the file, in English
// and in German. The X server without a window manager shows only a process's first window
// reliably, so the script runs each picture in a process of its own.
class ConfigurationToolScreenshot : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        if (PictureFolder().empty()) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";
        const std::string sample = testsupport::BinaryDir() + "/sample/tarnwick-sample.run";
        const std::string folder = InSandbox("www") + "/";
        std::filesystem::create_directories(folder + "tarnwick-sample/config");
        std::filesystem::copy_file(testsupport::SourceDir() + "/sample/app/tarnwick-sample/config/config.php",
                                   folder + "tarnwick-sample/config/config.php");
        std::filesystem::create_directories(InSandbox("bin"));
        ASSERT_TRUE(ReadSectionTable(sample, table_));
        installer_ = std::make_unique<CInstaller>(description_, table_, InSandbox("bin/tarnwick-driver"), sample,
                                                  "1", "0", "");
        EngineTestAccess::Settings(*installer_).remote = false;
        EngineTestAccess::Settings(*installer_).local_dir = wxString::FromUTF8(folder);
        EngineTestAccess::Settings(*installer_).http_url = "http://localhost/";
    }
    void TearDown() override
    {
        installer_.reset();
        SandboxedTest::TearDown();
    }

    void Tool(const char* language)
    {
        auto* tool = new CConfigurator(nullptr, installer_.get(), &description_);
        tool->FileList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        tool->Centre();
        ShowModalAndSave(*tool, PictureFolder() + "/7-configuration-tool-" + language + ".png",
                         [tool] { return !tool->Busy(); });
        tool->Destroy();
        guitest::Pump();
    }
    void Editor(const char* language)
    {
        CEditor editor(nullptr, CConfigurator::ID_EDITOR, wxGetTranslation("Editor"));
        editor.SetValue(wxString::FromUTF8(
            testsupport::ReadFile(testsupport::SourceDir() + "/sample/app/tarnwick-sample/config/config.php")));
        editor.Centre();
        ShowModalAndSave(editor, PictureFolder() + "/8-configuration-editor-" + language + ".png");
    }

    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
};

TEST_F(ConfigurationToolScreenshot, ToolEnglish) { Tool("en"); }
TEST_F(ConfigurationToolScreenshot, EditorEnglish) { Editor("en"); }

TEST_F(ConfigurationToolScreenshot, ToolGerman)
{
    GermanTexts german;
    ASSERT_TRUE(german.Loaded()) << "TARNWICK_SCREENSHOT_CATALOGS names no German catalog";
    Tool("de");
}

TEST_F(ConfigurationToolScreenshot, EditorGerman)
{
    GermanTexts german;
    ASSERT_TRUE(german.Loaded()) << "TARNWICK_SCREENSHOT_CATALOGS names no German catalog";
    Editor("de");
}
