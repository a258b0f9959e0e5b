// The driver's German catalog against the texts the sources mark for translation (the build
// collects them into driver.pot): every text has a translation that is not fuzzy, keeps the
// format directives and the one mnemonic of its English text.
#include "support/support.h"

#include <gtest/gtest.h>

namespace {
const std::string kCatalog = testsupport::SourceDir() + "/sample/po/de_DE.po";
const std::string kTemplate = testsupport::BinaryDir() + "/sample/driver.pot";
}  // namespace

TEST(DriverCatalog, GermanTranslatesEveryTextOfTheSources)
{
    std::string out;
    // msgcmp names each text of the template that the catalog lacks or has only as fuzzy or
    // untranslated; scripts/update-catalog.sh adds them to the catalog for translating.
    const int status = testsupport::RunCommand("msgcmp '" + kCatalog + "' '" + kTemplate + "' 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    // Format directives (%s against %i) and mnemonics (exactly one '&' where the English has one).
    out.clear();
    EXPECT_EQ(testsupport::RunCommand("msgfmt --check --check-accelerators='&' -o /dev/null '" + kCatalog + "' 2>&1",
                                      &out),
              0)
        << out;
}
