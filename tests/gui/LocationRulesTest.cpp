// The rules the location pages apply to typed values, and the browser's web-root guess.
#include "gui/CFTPBrowserDlg.h"
#include "gui/CFTPBrowserNewDlg.h"
#include "engine/local/LocationRules.h"

#include <gtest/gtest.h>

using namespace location;

TEST(LocationRules, PackageFolderName)
{
    // Leading and trailing slashes or backslashes are stripped, and input that is empty or only
    // slashes is accepted as an empty name.
    const std::pair<const char*, const char*> accepted[] = {
        {"my_folder", "my_folder"}, {"/my_folder/", "my_folder"}, {"\\my_folder", "my_folder"}, {"", ""}, {"/", ""},
        {"//", ""}};
    for (const auto& [typed, stored] : accepted) {
        // The name starts non-empty, so an expected empty result shows the function really wrote
        // it.
        wxString name = "unchanged";
        EXPECT_TRUE(PackageFolderNameFromField(typed, &name)) << typed;
        EXPECT_EQ(name, stored) << typed;
    }
    // Rejected: spaces, a drive colon, dot names, an inner separator, quotes, wildcard and
    // redirection characters, and a control character. The literal is split so the hex escape
    // stops before "b".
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
    // Each case pairs folder names with the expected index, or -1 when none matches.
    const std::pair<std::vector<wxString>, int> cases[] = {
        {{"WWW", "htdocs"}, 1},         // htdocs comes first in the list
        {{"logs", "WWW"}, 1},           // matched without case when nothing earlier is there
        {{"Public_HTML", "www"}, 0},
        {{"logs", "mail", "wwwx"}, -1},
        {{}, -1},
    };
    // The list size identifies which case failed.
    for (const auto& [names, index] : cases) EXPECT_EQ(GuessWebRootIndex(names), index) << names.size();
}
