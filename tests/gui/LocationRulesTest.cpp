// The rules the location pages apply to typed values, and the browser's web-root guess.
#include "gui/CFTPBrowserDlg.h"
#include "gui/CFTPBrowserNewDlg.h"
#include "wizard/LocationRules.h"

#include <gtest/gtest.h>

using namespace location;

TEST(LocationRules, PortAndFtpFolder)
{
    const std::pair<const char*, int> ports[] = {{"", 21}, {"2121abc", 2121}, {"abc", 0}, {"990", 990}, {"99999", 0}};
    for (const auto& [field, port] : ports) EXPECT_EQ(PortFromField(field), port) << field;

    const std::pair<const char*, const char*> folders[] = {
        {"", ""}, {"www", "www/"}, {"a\\b\\c", "a/b/c/"}, {"public_html/", "public_html/"}};
    for (const auto& [field, stored] : folders) EXPECT_EQ(FtpFolderFromField(field), stored) << field;

    for (const char* folder : {"/www/", "\\www/", "c:/www/"}) EXPECT_TRUE(IsAbsoluteFtpFolder(folder)) << folder;
    EXPECT_FALSE(IsAbsoluteFtpFolder("www/a:b/"));
    for (const char* folder : {"../", "www/../../etc/", "..\\up/", "we\x01" "b/", "a\tb/"})
        EXPECT_TRUE(LeavesAccountFolder(folder)) << folder;
    for (const char* folder : {"", "www/", "a..b/", "..x/", "my folder/"}) EXPECT_FALSE(LeavesAccountFolder(folder)) << folder;
}

TEST(LocationRules, PackageFolderName)
{
    const std::pair<const char*, const char*> accepted[] = {
        {"my_folder", "my_folder"}, {"/my_folder/", "my_folder"}, {"\\my_folder", "my_folder"}, {"", ""}, {"/", ""},
        {"//", ""}};
    for (const auto& [typed, stored] : accepted) {
        wxString name = "unchanged";
        EXPECT_TRUE(PackageFolderNameFromField(typed, &name)) << typed;
        EXPECT_EQ(name, stored) << typed;
    }
    for (const char* typed : {"my folder", "c:", "..", ".", "a/b", "a\"b", "a'b", "a*b", "a<b", "a>b", "a?b", "a|b",
                              "a\x02" "b"}) {
        wxString name;
        EXPECT_FALSE(PackageFolderNameFromField(typed, &name)) << typed;
    }
}

TEST(LocationRules, NewFolderNameStaysInsideItsParent)
{
    for (const char* name : {"new", "new one", "v1.2"}) EXPECT_TRUE(IsValidNewFolderName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "/", "a\nb"}) EXPECT_FALSE(IsValidNewFolderName(name)) << name;
}

TEST(LocationRules, WebRootGuessFollowsTheListOrderNotTheTreeOrder)
{
    const std::pair<std::vector<wxString>, int> cases[] = {
        {{"WWW", "htdocs"}, 1},         // htdocs comes first in the list
        {{"logs", "WWW"}, 1},           // matched without case when nothing earlier is there
        {{"Public_HTML", "www"}, 0},
        {{"logs", "mail", "wwwx"}, -1},
        {{}, -1},
    };
    for (const auto& [names, index] : cases) EXPECT_EQ(GuessWebRootIndex(names), index) << names.size();
}
