#include "platform/UrlEscaping.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(UrlEscaping, EscapeURLPartKeepsOnlyLettersAndDigits)
{
    const Case cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"a b", "a%20b"},
        {"p@ss:w/rd", "p%40ss%3Aw%2Frd"},
        {"-._~", "%2D%2E%5F%7E"},
        {"caf\xC3\xA9", "caf%C3%A9"},  // UTF-8 bytes, upper-case hex
        {"100%", "100%25"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeURLPart(wxString::FromUTF8(c.input)), c.expected) << c.input;
}

TEST(UrlEscaping, EncodeSpacesTouchesBlanksOnly)
{
    const Case cases[] = {
        {"", ""},
        {"my folder/sub dir/", "my%20folder/sub%20dir/"},
        {"a%20b +c", "a%20b%20+c"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeSpaces(c.input), c.expected) << c.input;
}

TEST(UrlEscaping, EncodeQueryValue)
{
    const Case cases[] = {
        {"", ""},
        {"1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz:/.?=_-$(){}~&",
         "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz:/.?=_-$(){}~&"},
        {"my app", "my+app"},
        {"a,b", "a%2Cb"},
        {"+#%\"'", "%2B%23%25%22%27"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeQueryValue(wxString::FromUTF8(c.input)), c.expected) << c.input;
}

TEST(UrlEscaping, TrimDropsBlanksAndUnprintablesAtBothEnds)
{
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  http://example.com/ \t\r\n", "http://example.com/"},
        {"\x01http://a b/\x7F", "http://a b/"},
        {"inner  blanks stay", "inner  blanks stay"},
    };
    for (const Case& c : cases) EXPECT_EQ(Trim(c.input), c.expected) << c.input;
}

TEST(UrlEscaping, StripCredentialsLeavesOnlyWhatMayBeShown)
{
    const Case cases[] = {
        {"ftp://bob:s%40cret@host:21/dir/", "ftp://host:21/dir/"},
        {"http://u:p@example.com/a@b/", "http://example.com/a@b/"},
        {"http://example.com/a@b/", "http://example.com/a@b/"},
        {"https://user@host", "https://host"},
        {"http://", "http://"},
        {"no scheme@host", "no scheme@host"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripCredentials(c.input), c.expected) << c.input;
}

}  // namespace
