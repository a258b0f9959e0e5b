// The FTP account's rules, which the wizard's FTP account page and tarnwick-install share: the
// port as typed, the install folder as typed and stored, the order of the checks with the field
// each one is about, and the field to mend after a failed server test.
#include "engine/remote/FtpAccountRules.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

using namespace ftpaccount;

// Empty text means port 21, and leading zeros are accepted: "02121" gives 2121. Anything outside 1
// to 65535 is refused.
TEST(FtpAccountRules, PortIsDigitsOnlyFromOneTo65535)
{
    const std::pair<const char*, int> accepted[] = {{"", 21}, {"21", 21}, {"990", 990}, {"1", 1}, {"65535", 65535},
                                                    {"02121", 2121}};
    for (const auto& [text, expected] : accepted) {
        int port = -1;
        EXPECT_TRUE(PortFromText(text, &port)) << text;
        EXPECT_EQ(port, expected) << text;
    }
    // Text is never turned into a port (0, or the digits before it).
    for (const char* text : {"0", "00000", "65536", "99999", "123456", "abc", "2121abc", "-21", "+21", " 21", "2 1"}) {
        // Starting at 7 shows that a refused text leaves the output untouched.
        int port = 7;
        EXPECT_FALSE(PortFromText(text, &port)) << text;
        EXPECT_EQ(port, 7) << text;
    }
}

TEST(FtpAccountRules, FolderAsStoredAndTheFoldersRefused)
{
    const std::pair<const char*, const char*> folders[] = {
        {"", ""}, {"www", "www/"}, {"a\\b\\c", "a/b/c/"}, {"public_html/", "public_html/"}};
    // Backslashes become slashes and one trailing slash is added unless the text is empty or
    // already ends in one.
    for (const auto& [typed, stored] : folders) EXPECT_EQ(FolderFromText(typed), stored) << typed;

    // A leading slash or backslash or a drive letter at the start makes a folder absolute; a colon
    // further in does not.
    for (const char* folder : {"/www/", "\\www/", "c:/www/"}) EXPECT_TRUE(IsAbsoluteFolder(folder)) << folder;
    EXPECT_FALSE(IsAbsoluteFolder("www/a:b/"));
    // ".." as a whole component, or a control character such as 0x01 or a tab, counts as leaving.
    // ".." inside a name and spaces do not.
    for (const char* folder : {"../", "www/../../etc/", "..\\up/", "we\x01" "b/", "a\tb/"})
        EXPECT_TRUE(LeavesAccountFolder(folder)) << folder;
    for (const char* folder : {"", "www/", "a..b/", "..x/", "my folder/"})
        EXPECT_FALSE(LeavesAccountFolder(folder)) << folder;
}

TEST(FtpAccountRules, ChecksInOrderNameTheFieldAndSayWhatToType)
{
    const wxString absolute =
        "You have entered an absolute path for the install folder,\nbut an absolute path can not be used.\n\n"
        "Please enter the install folder relative to the FTP account's home folder,\nwithout a leading '/': for "
        "example '";
    struct Case {
        const char *host, *port, *user, *folder;
        Field field;
        wxString message;
    } cases[] = {
        {"ftp.example.org", "21", "", "www", Field::User, "Please enter a username and password,\nthen try again."},
        {"", "21", "user", "www", Field::Host, "Please enter the address of an FTP server,\nthen try again."},
        {"ftp.example.org", "0", "user", "www", Field::Port,
         "'0' is not a port number.\n\nPlease enter the FTP server's port as a number from 1 to 65535.\nMost FTP "
         "servers use port 21."},
        {"ftp.example.org", "ftp", "user", "/www", Field::Port,
         "'ftp' is not a port number.\n\nPlease enter the FTP server's port as a number from 1 to 65535.\nMost FTP "
         "servers use port 21."},
        // The folder the user meant, written as it has to be.
        {"ftp.example.org", "", "user", "/public_html", Field::Folder, absolute + "public_html'."},
        {"ftp.example.org", "", "user", "/public_html/shop/", Field::Folder, absolute + "public_html/shop'."},
        {"ftp.example.org", "", "user", "c:\\www", Field::Folder, absolute + "www'."},
        {"ftp.example.org", "", "user", "/", Field::Folder, absolute + "public_html'."},
        {"ftp.example.org", "", "user", "www/../../etc", Field::Folder,
         "The install folder may not contain '..' or control characters,\nbecause it must stay inside the ftp "
         "account's home folder.\n\nPlease enter the path of the install folder relative to\nthe ftp account's home "
         "folder, then click Next to continue."},
        {"ftp.example.org", "", "user", "www", Field::None, ""},
        {"ftp.example.org", "2121", "user", "", Field::None, ""},
    };
    for (const Case& c : cases) {
        // Only one problem is reported per call. With "ftp" as the port and "/www" as the folder,
        // the port is named, so the port check comes before the folder check.
        const Problem problem = Check(c.host, c.port, c.user, c.folder);
        EXPECT_EQ(problem.field, c.field) << c.folder << " " << c.port;
        EXPECT_EQ(problem.message, c.message) << c.folder << " " << c.port;
        // A Problem converts to true exactly when it names a field.
        EXPECT_EQ(static_cast<bool>(problem), c.field != Field::None);
    }
}

TEST(FtpAccountRules, FailedServerTestPointsAtTheFieldToMend)
{
    const std::pair<int, Field> cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, Field::Host}, {CURLE_OPERATION_TIMEDOUT, Field::Host},
        {CURLE_COULDNT_CONNECT, Field::Port},      {CURLE_LOGIN_DENIED, Field::Password},
        {10, Field::Password},                     {12, Field::User},
        {CURLE_REMOTE_ACCESS_DENIED, Field::Folder}};
    // During the connection, each libcurl result picks the field to mend; 10 and 12 are passed as
    // plain numbers.
    for (const auto& [result, field] : cases) EXPECT_EQ(FieldOfFailure(TEST_FAILURE_CONNECTION, result), field) << result;
    // Once the connection stood, the folder is at fault whatever libcurl said.
    EXPECT_EQ(FieldOfFailure(TEST_FAILURE_UPLOAD, CURLE_COULDNT_CONNECT), Field::Folder);
}
