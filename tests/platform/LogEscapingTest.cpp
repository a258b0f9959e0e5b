#include "platform/LogEscaping.h"

#include <gtest/gtest.h>

namespace {

// Names and answers from outside keep to one log line and cannot reach the reader's terminal as
// control sequences; everything printable, backslashes and non-ASCII letters included, stays.
TEST(LogEscaping, ControlCharactersAreSpelledOut)
{
    const struct {
        const char* input;  // UTF-8
        const char* expected;
    } cases[] = {
        {"", ""},
        {"lib/a file.php", "lib/a file.php"},
        {"evil\n[2026/01/01 00:00:00] forged line", "evil\\n[2026/01/01 00:00:00] forged line"},
        {"550 Denied.\r\n", "550 Denied.\\r\\n"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"tab\there", "tab\\there"},
        {"nul\x01\x7f", "nul\\x01\\x7f"},
        {"next line\xC2\x85", "next line\\x85"},  // U+0085, a C1 line break
        {"caf\xC3\xA9 C:\\dir\\n", "caf\xC3\xA9 C:\\dir\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForLog(wxString::FromUTF8(c.input)).utf8_string(), c.expected) << c.input;
}

}  // namespace
