/*
 * Tests localised_files against files written under a sandboxed driver folder. Each file goes
 * below locale-files/<locale>/ and its folder is appended to the store's list. The tests then
 * check file lookup, document texts with their fallbacks, and intro files. A CollectingLog takes
 * the store's messages so a test can count them.
 */
#include "translation/localised_files.h"

#include "support/RecordingOpener.h"
#include "support/support.h"
#include "CollectingLog.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class LocalisedFilesTest : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        driver_ = InSandbox("driver");
        wxFileName::Mkdir(driver_, 0755, wxPATH_MKDIR_FULL);
    }
    // Puts a localised file below locale-files/ and names its folder in the store's list.
    void Put(localised_files& store, const std::string& locale, const std::string& name, const std::string& text)
    {
        WriteFile(driver_ + "/locale-files/" + locale + "/" + name, text);
        // Appending in call order gives the archive order that the lookup cases rely on.
        store.LocaleFolders().Append(locale);
    }
    std::string driver_;
    CollectingLog log_;
};

TEST_F(LocalisedFilesTest, CandidatesInOrder)
{
    struct Case {
        std::vector<std::string> folders;  // folders holding licence.txt, in archive order
        const char* locale;
        const char* found;                 // folder of the file found, "" for none
    };
    // Order of preference: the exact locale, then the bare language, then the same language with
    // another country, taking the first such folder in archive order.
    const Case cases[] = {
        {{"pt_BR", "pt", "pt_PT"}, "pt_BR", "pt_BR"},
        {{"pt_PT", "pt"}, "pt_BR", "pt"},
        {{"de_DE", "pt_PT"}, "pt_BR", "pt_PT"},  // the third rule: same language, other country
        {{"pt_PT", "pt_AO"}, "pt_BR", "pt_PT"},  // first in archive order
        {{"de_DE"}, "pt_BR", ""},
        {{"fr"}, "fr_CA", "fr"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh folder per case, so files from earlier cases are not found.
        driver_ = InSandbox("case" + std::to_string(n++));
        localised_files store(driver_, driver_, &log_);
        for (const std::string& folder : c.folders) Put(store, folder, "licence.txt", folder);
        wxString path;
        const bool found = store.FindLocalisedFile(c.locale, "licence.txt", &path);
        // A file is expected exactly when the case names a non-empty folder.
        EXPECT_EQ(found, *c.found != '\0') << c.locale;
        if (found) {
            EXPECT_EQ(path, driver_ + "/locale-files/" + c.found + "/licence.txt");
        }
    }
}

TEST_F(LocalisedFilesTest, DocumentsFallBackToTheDefaultLocaleThenTheBuiltInText)
{
    localised_files store(driver_, driver_, &log_);
    store.SetCurrentLocale("pt_BR");
    store.SetDefaultLocale("de_DE");
    Put(store, "pt_PT", "licence.txt", "Licen\xC3\xA7" "a");
    // 15 bytes with a NUL after "Liesmich"; the document ends at the NUL.
    Put(store, "de_DE", "readme.txt", std::string("Liesmich\0hidden", 15));
    EXPECT_EQ(store.LocalisedDocument({"licence.txt", "Licence"}), wxString::FromUTF8("Licen\xC3\xA7" "a"));
    EXPECT_EQ(store.LocalisedDocument({"readme.txt", "Readme"}), "Liesmich");  // up to the NUL
    EXPECT_EQ(store.LocalisedDocument({"notes.txt", "Built-in notes"}), "Built-in notes");
    // An empty file name gives an empty text, not the built-in one.
    EXPECT_EQ(store.LocalisedDocument({"", "ignored"}), "");

    // Found for the current locale but unreadable: not found, and the default is not tried.
    wxFileName::Mkdir(driver_ + "/locale-files/pt_BR/notes.txt", 0755, wxPATH_MKDIR_FULL);
    Put(store, "de_DE", "notes.txt", "Notizen");
    std::string bytes;
    // Fails even though de_DE holds a readable notes.txt.
    EXPECT_FALSE(store.ReadLocalisedFile("notes.txt", &bytes));
    EXPECT_EQ(store.LocalisedDocument({"notes.txt", "Built-in notes"}), "Built-in notes");
}

TEST_F(LocalisedFilesTest, OpenIntroFile)
{
    testsupport::RecordingOpener opener(Sandbox());
    localised_files store(driver_ + "/", driver_ + "/", &log_);
    store.SetCurrentLocale("en_GB");
    // An empty name opens nothing and returns false.
    EXPECT_FALSE(store.OpenIntroFile({"", "text"}));

    EXPECT_TRUE(store.OpenIntroFile({"http://example.com/notes.html", ""}));
    EXPECT_EQ(opener.Opened(1).back(), "http://example.com/notes.html");
    EXPECT_FALSE(wxFileExists(driver_ + "/notes.html"));  // nothing written for a web address

    // The built-in text is written as notes.txt in the driver folder, and that file is opened.
    EXPECT_TRUE(store.OpenIntroFile({"notes.txt", "Read me first"}));
    EXPECT_EQ(opener.Opened(2).back(), driver_ + "/notes.txt");
    EXPECT_EQ(ReadFile(driver_ + "/notes.txt"), "Read me first");

    // Parent references, absolute paths, subfolders and ".." are all refused.
    for (const char* name : {"../notes.txt", "/tmp/notes.txt", "sub/notes.txt", ".."}) {
        EXPECT_FALSE(store.OpenIntroFile({name, "x"})) << name;
    }
    EXPECT_EQ(log_.lines.size(), 4u);
    EXPECT_FALSE(wxFileExists(InSandbox("notes.txt")));
    EXPECT_EQ(opener.Opened(2).size(), 2u);
}

}  // namespace
