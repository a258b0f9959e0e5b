#include "translation/Translate.h"

#include "support/support.h"

#include <wx/filename.h>

namespace {

// Compiles a one-message catalog with gettext's msgfmt into the driver folder's locale tree.
void PutCatalog(const std::string& driver, const std::string& locale, const std::string& translation)
{
    const std::string folder = driver + "/locale/" + locale + "/LC_MESSAGES";
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    testsupport::WriteFile(folder + "/driver.po",
                           "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "msgid \"Next\"\nmsgstr \"" + translation + "\"\n");
    ASSERT_EQ(testsupport::RunCommand("msgfmt -o '" + folder + "/driver.mo' '" + folder + "/driver.po'"), 0);
}

class LocaleTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        driver_ = InSandbox("driver");
        PutCatalog(driver_, "fr", "Suivant");
        PutCatalog(driver_, "de_DE", "Weiter");
    }
    std::string driver_;
};

TEST_F(LocaleTest, CatalogSelection)
{
    struct Case {
        int system_language;
        const char* default_locale;
        const char* translation;
    };
    const Case cases[] = {
        {wxLANGUAGE_FRENCH_CANADIAN, "", "Suivant"},     // fr_CA falls back to fr
        {wxLANGUAGE_GERMAN, "", "Weiter"},               // de_DE found for de
        {wxLANGUAGE_JAPANESE, "de_DE", "Weiter"},        // no catalog: the package's default locale
        {wxLANGUAGE_JAPANESE, "xx_NOWHERE", "Next"},     // unknown default locale: English
        {wxLANGUAGE_JAPANESE, "", "Next"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<wxLocale> locale = SetUpLocale(c.default_locale, driver_ + "/", c.system_language);
        ASSERT_TRUE(locale);
        EXPECT_EQ(Translate("Next"), wxString::FromUTF8(c.translation)) << c.system_language;
        EXPECT_EQ(Translate("Not in any catalog"), "Not in any catalog");
    }
}

TEST(CurrentLocale, UnknownSystemLanguageGivesTheDefault)
{
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);  // no language the toolkit or the C library knows
    EXPECT_EQ(CurrentLocaleName("de_DE"), "de_DE");
    EXPECT_EQ(CurrentLocaleName(""), "");
    setenv("LC_ALL", "C", 1);  // the toolkit takes the C locale for US English
    EXPECT_EQ(CurrentLocaleName("de_DE"), "en_US");
    // A language the toolkit knows, whether or not the C library has its locale: documents
    // follow the language the catalogs are chosen by.
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    EXPECT_EQ(CurrentLocaleName("de_DE"), "fr_CA");
    unsetenv("LC_ALL");
}

}  // namespace
