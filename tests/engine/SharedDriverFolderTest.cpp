// Packages that share one driver build (one driver folder): each shows its own localised
// documents, whichever ran before it.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "support/EngineTestAccess.h"
#include "translation/localised_files.h"

#include <optional>
#include <string>


namespace enginetest {
namespace {

class SharedDriverFolder : public EngineTest {
protected:
    // The text of the localised file name as the engine finds it for locale, or nothing.
    std::optional<std::string> Document(const char* locale, const char* name)
    {
        localised_files& files = EngineTestAccess::LocalisedFiles(*installer_);
        files.SetCurrentLocale(locale);
        std::string text;
        if (!files.ReadLocalisedFile(name, &text)) return std::nullopt;
        return text;
    }
};

TEST_F(SharedDriverFolder, EachPackageShowsItsOwnLicenceAndNotes)
{
    PackageSpec first;
    first.files = {{"app/index.php", "<?php echo 1;"}};
    first.localised = {{"en/licence.txt", "Licence of the first"},
                       {"en/notes.txt", "Notes of the first"},
                       {"de/notes.txt", "Hinweise des ersten"}};
    PackageSpec second = first;
    second.localised = {{"en/licence.txt", "Licence of the second"}};
    const std::string first_path = BuildPackage(InSandbox("first"), first);
    const std::string second_path = BuildPackage(InSandbox("second"), second);

    struct Expected {
        const std::string* package;
        const char* licence;
        std::optional<std::string> notes_en;
        std::optional<std::string> notes_de;
    };
    // The first again at the end: the second's run left nothing it would take for its own.
    const Expected runs[] = {
        {&first_path, "Licence of the first", "Notes of the first", "Hinweise des ersten"},
        {&second_path, "Licence of the second", std::nullopt, std::nullopt},
        {&first_path, "Licence of the first", "Notes of the first", "Hinweise des ersten"},
    };
    for (const Expected& run : runs) {
        SCOPED_TRACE(*run.package);
        Open(*run.package);
        ASSERT_TRUE(installer_->PackageLoaded());
        EXPECT_EQ(Document("en_US", "licence.txt"), run.licence);
        EXPECT_EQ(Document("en_US", "notes.txt"), run.notes_en);
        EXPECT_EQ(Document("de_DE", "notes.txt"), run.notes_de);
    }
}

}  // namespace
}  // namespace enginetest
