/*
 * Checks ParseListingLine and ParseListing against directory-listing lines in the layouts of
 * several FTP servers. ParseListingLine takes one line and yields parsed, name, the two permission
 * flags, a type character and a size. ParseListing takes a whole reply, splits it into lines and
 * keeps only folders and links, each with rawName holding the original bytes and name the decoded
 * text. The tables run each row under SCOPED_TRACE so that a failed expectation names the input
 * line.
 */
#include <gtest/gtest.h>

#include "ftp/ParseListing.h"

TEST(ParseListingLine, ReadsEachServerFormat)
{
    // One row per listing line. name, the two flags and type are compared only when parsed is
    // true, so unparsed rows carry empty placeholders. A type of 0 means the line gives no type
    // character the parser reports: EPLF, VMS and MS-DOS lines, and also the character-device
    // line, which parses with neither flag set.
    const struct {
        const char* line;
        bool parsed;
        const char* name;
        bool mayChangeInto, mayDownload;
        char type;
    } cases[] = {
        // EPLF
        {"+i8388621.29609,m824255902,/,\tdev", true, "dev", true, false, 0},
        {"+i8388621.44468,m839956783,r,s10376,\tRFCEPLF", true, "RFCEPLF", false, true, 0},
        {"+i8388621.44468,m839956783,r", false, "", false, false, 0},
        // UNIX, with and without a group
        {"-rw-r--r--   1 root     other        531 Jan 29 03:26 README", true, "README", false, true, '-'},
        {"dr-xr-xr-x   2 root     other        512 Apr  8  1994 etc", true, "etc", true, false, 'd'},
        {"dr-xr-xr-x   2 root     512 Apr  8  1994 etc", true, "etc", true, false, 'd'},
        {"lrwxrwxrwx   1 root     other          7 Jan 25 00:17 bin -> usr/bin", true, "bin", true, true, 'l'},
        {"drwxr-xr-x    2 1000     1000         4096 Dec 13 20:15 my  folder ", true, "my  folder ", true, false, 'd'},
        {"drwxr-xr-x 2 u g 4096 DEC 13 2020 Upper", true, "Upper", true, false, 'd'},
        {"crw-rw-rw-   1 root     root       1,   3 Jan  1 12:00 null", true, "null", false, false, 0},
        // Microsoft's servers and WFTPD
        {"d---------   1 owner    group               0 May  9 19:45 Softlib", true, "Softlib", true, false, 'd'},
        {"----------   1 owner    group         1803128 Jul 10 10:18 ls-lR.Z", true, "ls-lR.Z", false, true, '-'},
        {"-rwxrwxrwx   1 noone    nogroup      322 Aug 19  1996 message.ftp", true, "message.ftp", false, true, '-'},
        // NetWare: three extra blanks before the name
        {"d [R----F--] supervisor            512       Jan 16 18:53    login", true, "login", true, false, 'd'},
        {"- [R----F--] rhesus             214059       Oct 20 15:27    cx.exe", true, "cx.exe", false, true, '-'},
        // NetPresenz
        {"-------r--         326  1391972  1392298 Nov 22  1995 MegaPhone.sit", true, "MegaPhone.sit", false, true, '-'},
        {"drwxrwxr-x               folder        2 May 10  1996 network", true, "network", true, false, 'd'},
        // A year field that is neither a year nor a time of day
        {"drwxr-xr-x 2 u g 512 Apr 8 199 short", false, "", false, false, 0},
        {"drwxr-xr-x 2 u g 512 Apr 8", false, "", false, false, 0},
        // MultiNet and VMS
        {"00README.TXT;1      2 30-DEC-1996 17:44 [SYSTEM] (RWED,RWED,RE,RE)", true, "00README.TXT", false, true, 0},
        {"CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)", true, "CORE", true, false, 0},
        {"CII-MANUAL.TEX;1  213/216  29-JAN-1996 03:33:12  [ANONYMOU,ANONYMOUS]   (RWED,RWED,,)", true,
         "CII-MANUAL.TEX", false, true, 0},
        // MS-DOS
        {"04-27-00  09:09PM       <DIR>          licensed", true, "licensed", true, false, 0},
        {"07-18-00  10:16AM       <DIR>          pub", true, "pub", true, false, 0},
        {"04-14-00  03:47PM                  589 readme.htm", true, "readme.htm", false, true, 0},
        {"04-14-00", false, "", false, false, 0},
        // Lines of no format
        {"total 9", false, "", false, false, 0},
        {"Directory DISK$XXX:[YYY.ZZZ]", false, "", false, false, 0},
        {"x", false, "", false, false, 0},
    };
    // SCOPED_TRACE is set before any EXPECT, so every failure in this pass reports the line it
    // came from.
    for (const auto& c : cases) {
        const ListingLine line = ParseListingLine(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(line.parsed, c.parsed);
        // Rows expected to fail hold placeholder fields that must not be compared.
        if (!c.parsed) continue;
        EXPECT_EQ(line.name, c.name);
        EXPECT_EQ(line.mayChangeInto, c.mayChangeInto);
        EXPECT_EQ(line.mayDownload, c.mayDownload);
        EXPECT_EQ(line.type, c.type);
    }
}

TEST(ParseListingLine, ReadsTheSizeOfAUnixLine)
{
    // size is long long so that a value above 32 bits, such as 4294967298 in the "big" row, must
    // come back whole. -1 is expected where the line gives no size, as in the MS-DOS row.
    const struct {
        const char* line;
        long long size;
    } cases[] = {
        {"-rw-r--r--    1 1000     1000           12 Dec 14 16:00 index.php", 12},  // vsftpd: numeric owner and group
        {"-rw-r--r--   1 root     other        531 Jan 29 03:26 a name with blanks", 531},
        {"-rw-r--r--   1 root     531 Jan 29 03:26 no-group", 531},
        {"-rw-r--r--   1 root     other   4294967298 Jan 29  2020 big", 4294967298LL},
        {"- [R----F--] rhesus             214059       Oct 20 15:27    cx.exe", 214059},
        {"04-14-00  03:47PM                  589 readme.htm", -1},  // only UNIX lines give it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseListingLine(c.line).size, c.size);
    }
}

TEST(ParseListing, KeepsFoldersAndLinksOfAMixedReply)
{
    // The reply mixes blank lines, a "total" line, CRLF line ends and a last line with no line
    // end. Only folders and links are expected back, in reply order. The plain file, the character
    // device, the EPLF file and the MS-DOS file are dropped, and the folder written with blanks
    // around alpha is expected as plain "alpha".
    const std::string reply =
        "  \r\n"
        "total 7\r\n"
        "drwxr-xr-x 2 u g 512 Jan  1  2020  alpha \r\n"
        "-rw-r--r-- 1 u g   5 Jan  1  2020 file.txt\r\n"
        "lrwxrwxrwx 1 u g   5 Jan  1  2020 link -> alpha\r\n"
        "\r\n"
        "crw-rw-rw- 1 u g 1, 3 Jan  1 12:00 null\r\n"
        "+/,\tepl folder\r\n"
        "+r,\tepl file\r\n"
        "CORE.DIR;1          1  8-SEP-1996 16:09 [SYSTEM] (RWE,RWE,RE,RE)\r\n"
        "04-27-00  09:09PM       <DIR>          dos folder\r\n"
        "04-14-00  03:47PM                  589 readme.htm\r\n"
        "drwxr-xr-x 2 u g 512 Jan  1  2020 last";  // no line end
    // Pairs of expected rawName and kind, in the order the lines appear in the reply.
    const std::vector<std::pair<std::string, int>> expected = {
        {"alpha", ListingEntry::Folder}, {"link", ListingEntry::Link},       {"epl folder", ListingEntry::Folder},
        {"CORE", ListingEntry::Folder},  {"dos folder", ListingEntry::Folder}, {"last", ListingEntry::Folder}};

    const std::vector<ListingEntry> entries = ParseListing(reply);
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter result.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].rawName, expected[i].first);
        EXPECT_EQ(entries[i].kind, expected[i].second) << expected[i].first;
    }
}

TEST(ParseListing, GivesNothingForAnEmptyReply)
{
    // An empty reply, a reply of blanks, tabs and CRLFs, and a lone LF all give no entries.
    EXPECT_TRUE(ParseListing("").empty());
    EXPECT_TRUE(ParseListing(" \r\n \t\r\n").empty());
    EXPECT_TRUE(ParseListing("\n").empty());
}

TEST(ParseListing, ReadsNamesAsUTF8OrElseLatin1)
{
    // The same name appears twice: once as UTF-8 bytes and once with a lone byte that is not valid
    // UTF-8. Both decode to the same name, while rawName keeps the Latin-1 byte unchanged.
    const auto entries = ParseListing(
        "drwxr-xr-x 2 u g 512 Jan  1  2020 caf\xc3\xa9\n"
        "drwxr-xr-x 2 u g 512 Jan  1  2020 caf\xe9\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(entries[1].name, wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(entries[1].rawName, "caf\xe9");
}
