#include "state/RecordKey.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(size_t n, size_t start = 0)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(start + i);
    return s;
}

// Expected digests computed by an independent implementation of the variant, checked first
// against RFC 1320's own vectors with little-endian words.
TEST(RecordKey, DigestVectors)
{
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"abc", "4712B8F44C9D6FB041E2779AD244D6FE"},  // plain MD4 would be A448017AAF21D8525FC10AE87AA6729D
        {"", "533BB7E5866E52F63B9ACCB31401D77F"},
        {std::string(55, 'a'), "AEAB2B70CA1135F3A41785FC47A4E9FC"},  // padding and count fit one block
        {std::string(56, 'b'), "EAEB796CE25D00EB2DD9F4E14A3B01F6"},  // count needs a second block
        {std::string(64, 'c'), "13E8B8DB7C91AC73D309C5C209430F8E"},  // a whole data block
        {"ftp://user@example.com/public_html/myapp" + std::string(60, 'x'), "76B4528139F2BE4C55B0E9DEA70822DB"},
        {Bytes(130), "CC02C0FC30407F9CA8A89A712342A9CE"},  // three blocks, bytes above 0x7F
    };
    for (const auto& c : cases) EXPECT_EQ(RecordDigest(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(RecordKey, LocationText)
{
    engine_settings e;
    e.ftp_user = "bob";
    e.ftp_host = "ftp.example.com";
    e.ftp_dir = "public_html";
    e.package_folder_name = "shop";
    EXPECT_EQ(RecordLocation(e), "ftp://bob@ftp.example.com/public_html/shop");
    e.remote = false;
    e.local_dir = "C:\\www\\htdocs";
    EXPECT_EQ(RecordLocation(e), "C:\\www\\htdocs/shop");  // as typed, backslashes kept
    EXPECT_EQ(RecordKey(e), RecordDigest("C:\\www\\htdocs/shop"));
}

TEST(RecordKey, SameTargetSameKey)
{
    engine_settings a;
    a.ftp_user = "bob";
    a.ftp_host = "ftp.example.com";
    a.ftp_dir = "www";
    a.package_folder_name = "shop";
    engine_settings b = a;
    b.ftp_port = 2121;
    b.ftp_password = "other";
    b.http_url = "http://elsewhere/";
    EXPECT_EQ(RecordKey(a), RecordKey(b));
    b.ftp_dir = "www2";
    EXPECT_NE(RecordKey(a), RecordKey(b));
    EXPECT_EQ(RecordKey(a).length(), 32u);
}

}  // namespace
