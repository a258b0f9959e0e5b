// The status lines and figures built while the installation runs, in German through the sample's
// catalog: whole sentences from the catalog with their placeholders filled, numbers with the
// German decimal comma (also where the C library lacks the German locale) and a space before
// each unit; in English the same with a point.
#include "engine/base/EngineCodes.h"
#include "engine/base/ProgressTexts.h"
#include "translation/NumberText.h"
#include "translation/Translate.h"

#include "support/support.h"

#include <wx/filename.h>

namespace {

class StatusTextsTest : public testsupport::SandboxedTest {
protected:
    // The German catalog the build compiles for the sample package, where the driver finds it.
    std::unique_ptr<wxLocale> German()
    {
        const std::string driver = InSandbox("driver");
        const std::string folder = driver + "/locale/de_DE/LC_MESSAGES";
        wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
        testsupport::WriteFile(folder + "/driver.mo", testsupport::ReadFile(testsupport::BinaryDir() + "/sample/de_DE.mo"));
        return SetUpLocale("", driver + "/", wxLANGUAGE_GERMAN, ToolkitCatalog::Skip);
    }
};

TEST_F(StatusTextsTest, GermanStatusLinesAndNumbers)
{
    struct Case {
        wxString (*text)();
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {[] { return SpeedText(137.8 * 1024); }, "137.8 KB/s", "137,8 KB/s"},
        {[] { return SpeedText(0.04 * 1024); }, "0.0 KB/s", "0,0 KB/s"},
        {[] { return AmountText(3870 * 1024 + 500, 7300 * 1024); }, "3870 KB of 7300 KB (53%)",
         "3870 KB von 7300 KB (53 %)"},
        {[] { return AmountText(1023, 1023); }, "1023 bytes of 1023 bytes (100%)", "1023 Bytes von 1023 Bytes (100 %)"},
        {[] { return FileCounterText(4, 306); }, "File 4/306:", "Datei 4/306:"},
        {[] { return PleaseWaitText(ServerTestStageText(TEST_STAGE_FTP_CAPABILITIES)); },
         "Please wait: Checking network settings", "Bitte warten: Netzwerkeinstellungen werden geprüft"},
        {[] { return PleaseWaitText(ServerTestStageText(TEST_STAGE_UNTAR_SCRIPT)); },
         "Please wait: Uploading utility file 2/2", "Bitte warten: Hilfsdatei 2/2 wird hochgeladen"},
        {[] { return ServerTestStageText(TEST_STAGE_OVERWRITE); }, "Checking ability to overwrite files",
         "Es wird geprüft, ob Dateien überschrieben werden können"},
        {[] { return ServerSoftwareText("Unknown"); }, "Unknown", "Unbekannt"},
        {[] { return ServerSoftwareText("Apache"); }, "Apache", "Apache"},
        {[] { return DurationText(3723); }, "1:02:03", "1:02:03"},
    };
    {
        std::unique_ptr<wxLocale> german = German();
        ASSERT_EQ(Translate("Unknown"), "Unbekannt");  // the catalog is loaded
        for (const Case& c : cases) EXPECT_EQ(c.text(), wxString::FromUTF8(c.german));
        EXPECT_EQ(ServerTestStageText(9999), "");
    }
    std::unique_ptr<wxLocale> english = SetUpLocale("", InSandbox("none/"), wxLANGUAGE_ENGLISH_US, ToolkitCatalog::Skip);
    for (const Case& c : cases) EXPECT_EQ(c.text(), wxString::FromUTF8(c.english));
}

TEST(NumberText, UsualSeparatorWhereTheCLibraryCannotTell)
{
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", ","}, {"de_AT", ","}, {"de_CH", "."}, {"fr", ","}, {"pt_BR", ","},
        {"en_US", "."}, {"ja_JP", "."}, {"es_MX", "."}, {"es_ES", ","}, {"", "."},
    };
    for (const auto& [name, separator] : cases) EXPECT_EQ(UsualDecimalSeparator(name), separator) << name;
}

TEST(NumberText, RoundsWithoutGroupingOrNegativeZero)
{
    EXPECT_EQ(DecimalText(137.84, 1), "137.8");
    EXPECT_EQ(DecimalText(137.86, 1), "137.9");
    EXPECT_EQ(DecimalText(1234567.0, 0), "1234567");
    EXPECT_EQ(DecimalText(-0.01, 1), "0.0");
    EXPECT_EQ(DecimalText(-2.5, 2), "-2.50");
}

}  // namespace
