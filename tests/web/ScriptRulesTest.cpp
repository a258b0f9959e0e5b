// The rules by which the web server tasks read answers and build addresses: tables of inputs.
#include "engine/remote/CConfigFilesTask.h"
#include "engine/web/CHttpTestTask.h"
#include "engine/web/CLoaderCheckTask.h"
#include "engine/web/CLoaderServerTransfer.h"
#include "engine/web/CPostInstallTask.h"
#include "engine/web/CServerCapabilitiesStep.h"
#include "engine/web/CWebAddressSearch.h"
#include "engine/web/LoaderHosts.h"
#include "engine/web/ScriptAnswer.h"

#include <gtest/gtest.h>

TEST(ScriptAnswer, BooleanRule)
{
    const struct {
        const char* answer;
        bool value;
    } cases[] = {{"1", true},  {"Yes", true}, {"ON", true},   {"true", true}, {"y", false},
                 {"", false},  {"0", false},  {"1 ", false},  {"yes\n", false}, {"11", false}};
    for (const auto& c : cases) EXPECT_EQ(c.value, IsTrueAnswer(c.answer)) << "'" << c.answer << "'";
}

TEST(ScriptAnswer, TestModeAndMachine)
{
    wxString file, folder;
    // 420 and 493 are octal 644 and 755; high bits (a regular file's 0100000) are masked off.
    ASSERT_TRUE(CServerCapabilitiesStep::ParseTestMode("33188:16877", &file, &folder));
    EXPECT_EQ("644", file);
    EXPECT_EQ("755", folder);
    EXPECT_FALSE(CServerCapabilitiesStep::ParseTestMode("0:493", &file, &folder));
    EXPECT_FALSE(CServerCapabilitiesStep::ParseTestMode("420", &file, &folder));

    EXPECT_EQ("x86_", CServerCapabilitiesStep::MachineOf("Linux web1 6.1.0 #1 SMP x86_64", "x86_64"));
    EXPECT_EQ("AMD64", CServerCapabilitiesStep::MachineOf("Windows NT WEB1 10.0 build 19045", "AMD64"));
}

TEST(WebAddressSearch, HostAndPathRules)
{
    EXPECT_EQ("example.com", CWebAddressSearch::SearchHost("ftp.example.com"));
    // Everything up to 4 characters after the first "ftp" goes, whatever stands before it.
    EXPECT_EQ("example.com", CWebAddressSearch::SearchHost("myftp.example.com"));
    EXPECT_EQ("web.example.com", CWebAddressSearch::SearchHost("web.example.com"));
    EXPECT_EQ("/B/", CWebAddressSearch::DropFirstFolder("/A/B/"));
    EXPECT_EQ("/", CWebAddressSearch::DropFirstFolder("/B/"));
}

TEST(PingMessages, PingFailureMessages)
{
    install_settings settings;
    settings.package_folder_name = "shop";
    settings.http_url = "http://www.example.com/shop/";
    EXPECT_TRUE(CHttpTestTask::PingFailureMessage(503, settings).StartsWith("A server error (code 503)"));
    EXPECT_TRUE(CHttpTestTask::PingFailureMessage(403, settings).StartsWith("The folder 'shop' has been created"));
    // The package folder's own address, one level too deep: the message names the one to type.
    EXPECT_EQ(CHttpTestTask::PingFailureMessage(404, settings),
              "The URL 'http://www.example.com/shop/' is the address of the package folder 'shop' itself.\n\nPlease "
              "enter the URL of the folder that holds it, here 'http://www.example.com/',\nthen click Next to retry.");
    settings.http_url = "http://www.example.com/store/";
    EXPECT_TRUE(CHttpTestTask::PingFailureMessage(404, settings).StartsWith("A folder 'shop' has been created"));
    settings.http_url = "http://www.example.com/shop/";
    EXPECT_EQ("ACCESS", CHttpTestTask::PingFailureMessage(401, settings));
    EXPECT_TRUE(
        CHttpTestTask::PingFailureMessage(0, settings).StartsWith("Unable to connect to the host 'www.example.com'\n"));
    settings.package_folder_name.clear();
    settings.work_dir = "krw-work-dir-5";
    EXPECT_TRUE(CHttpTestTask::PingFailureMessage(403, settings).Contains("'krw-work-dir-5'"));
}

TEST(LoaderRules, SuitableLoaders)
{
    const struct {
        bool present;
        int major, minor;
        bool all_binary, suitable;
    } cases[] = {{true, 2, 3, false, false}, {true, 2, 4, false, true}, {true, 3, 0, false, true},
                 {true, 1, 0, true, true},   {false, 9, 9, true, false}};
    for (const auto& c : cases) {
        server_capabilities caps;
        caps.loaders_present = c.present;
        caps.loader_major = c.major;
        caps.loader_minor = c.minor;
        EXPECT_EQ(c.suitable, CLoaderCheckTask::HasSuitableLoaders(caps, c.all_binary)) << c.major << "." << c.minor;
    }
}

TEST(LoaderRules, ProgressMarkersAndHosts)
{
    int64_t done = 0, total = 0;
    EXPECT_FALSE(CLoaderServerTransfer::LastMarker("starting (12/", &done, &total));
    ASSERT_TRUE(CLoaderServerTransfer::LastMarker("(10/300)(200/300)(25", &done, &total));
    EXPECT_EQ(200, done);
    EXPECT_EQ(300, total);
    EXPECT_EQ("downloads.quorvex.com", LoaderHostName("http://downloads.quorvex.com/"));
    EXPECT_EQ("127.0.0.1", LoaderHostName("http://127.0.0.1:8080"));
    // A bare host name is reached over https; plain http only when the setting says so.
    EXPECT_EQ("https://downloads.quorvex.com", LoaderHostBase("downloads.quorvex.com/"));
    EXPECT_FALSE(LoaderHostIsPlain("downloads.quorvex.com"));
    EXPECT_TRUE(LoaderHostIsPlain("HTTP://127.0.0.1:8080"));
    // The setup script gets the host name, with the port only when the setting names one.
    const struct {
        const char* setting;
        const char* domain;
    } domains[] = {
        {"https://downloads.quorvex.com/", "downloads.quorvex.com"},
        {"http://127.0.0.1:8080", "127.0.0.1:8080"},
        {"downloads.quorvex.com:81/path/", "downloads.quorvex.com:81"},
        {"https://user:pw@host.example:443/x", "host.example:443"},
    };
    for (const auto& c : domains) EXPECT_EQ(c.domain, LoaderHostDomain(c.setting)) << c.setting;
}

TEST(PostInstall, ScriptUrlWithAndWithoutLocale)
{
    install_settings settings;
    settings.http_url = "http://example.com/my site/";
    settings.http_user = "web user";
    settings.http_password = "p@ss";
    settings.package_folder_name = "shop";
    EXPECT_EQ("http://web%20user:p%40ss@example.com/my%20site/shop/install/post.php?locale=de_DE",
              CPostInstallTask::ScriptUrl(settings, "install\\post.php", "de_DE"));
    EXPECT_EQ("http://web%20user:p%40ss@example.com/my%20site/shop/install/post.php",
              CPostInstallTask::ScriptUrl(settings, "install/post.php", ""));
}

TEST(ConfigPaths, PathsStayInsideThePackageFolder)
{
    const struct {
        const char* configured;
        bool accepted;
        const char* path;
    } cases[] = {{"config/a.php", true, "config/a.php"}, {"config\\b.php", true, "config/b.php"},
                 {"../secrets.php", false, ""},           {"/etc/passwd", false, ""},
                 {"config\\..\\..\\x.php", false, ""},     {"C:/boot.ini", false, ""}};
    for (const auto& c : cases) {
        wxString path;
        EXPECT_EQ(c.accepted, CConfigFilesTask::RelativePath(c.configured, &path)) << c.configured;
        if (c.accepted) {
            EXPECT_EQ(c.path, path);
        }
    }
}
