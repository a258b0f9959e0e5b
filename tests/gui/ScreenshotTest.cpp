// Not checks: draw windows as the user sees them and save pictures of them for review
// (bench/screenshots.sh). They run only when TARNWICK_SCREENSHOT_DIR names the folder for the
// pictures; TARNWICK_SCREENSHOT_CATALOGS names a folder of catalogs (<locale>/driver.mo) for the
// German pictures.
#include "GuiTestSupport.h"

#include "config/CConfigurator.h"
#include "config/CEditor.h"
#include "engine/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "report/CErrorDlg.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/listctrl.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

wxString PictureFolder()
{
    wxString folder;
    wxGetEnv("TARNWICK_SCREENSHOT_DIR", &folder);
    return folder;
}

// Lets the window manager-less X server map and paint the window, then copies it from the screen.
void SavePicture(wxWindow& window, const wxString& path)
{
    for (int i = 0; i < 20; ++i) {
        guitest::Pump();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const wxRect rect = window.GetScreenRect();
    wxBitmap picture(rect.GetWidth(), rect.GetHeight());
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
    }
    EXPECT_TRUE(picture.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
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

TEST(Screenshot, ErrorDialog)
{
    if (PictureFolder().empty()) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";
    CErrorDlg::ResetRunFlagsForTesting();
    CErrorDlg dialog(nullptr, nullptr, true, true,
                     "Could not connect to the FTP server ftp.example.org.\n\nWould you like to send a log of this "
                     "setup procedure\nto the provider of this installer in order to report this event?\n",
                     "Tarnwick Sample");
    dialog.Centre();
    dialog.Show();
    SavePicture(dialog, PictureFolder() + "/6-error-dialog.png");
    dialog.Hide();
}

class ConfigurationToolScreenshot : public testsupport::SandboxedTest {};

// The tool over a local installation of the sample, then its editor with the file, in English
// and in German.
TEST_F(ConfigurationToolScreenshot, ToolAndEditor)
{
    if (PictureFolder().empty()) GTEST_SKIP() << "TARNWICK_SCREENSHOT_DIR not set";
    const std::string sample = testsupport::BinaryDir() + "/sample/tarnwick-sample.run";
    const std::string folder = InSandbox("www") + "/";
    std::filesystem::create_directories(folder + "tarnwick-sample/config");
    std::filesystem::copy_file(testsupport::SourceDir() + "/sample/app/tarnwick-sample/config/config.php",
                               folder + "tarnwick-sample/config/config.php");
    std::filesystem::create_directories(InSandbox("bin"));
    section_table table;
    ASSERT_TRUE(ReadSectionTable(sample, table));
    package_description description;
    CInstaller installer(description, table, InSandbox("bin/tarnwick-driver"), sample, "1", "0", "");
    installer.Settings().remote = false;
    installer.Settings().local_dir = wxString::FromUTF8(folder);
    installer.Settings().http_url = "http://localhost/";

    for (const char* language : {"en", "de"}) {
        std::unique_ptr<GermanTexts> german;
        if (std::string(language) == "de") {
            german = std::make_unique<GermanTexts>();
            if (!german->Loaded()) continue;
        }
        auto* tool = new CConfigurator(nullptr, &installer, &description);
        tool->Centre();
        tool->Show();
        testsupport::WaitFor(
            [&] {
                guitest::Pump();
                wxYield();
                return !tool->Busy();
            },
            std::chrono::seconds(20));
        tool->FileList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        SavePicture(*tool, PictureFolder() + "/7-configuration-tool-" + language + ".png");

        CEditor editor(tool);
        editor.SetTitle(wxGetTranslation("Editor"));
        editor.SetValue(tool->EditedContents().at(0));
        editor.Centre();
        editor.Show();
        SavePicture(editor, PictureFolder() + "/8-configuration-editor-" + language + ".png");
        editor.Hide();
        tool->Destroy();
        guitest::Pump();
    }
}
