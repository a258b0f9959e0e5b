#include "state/install_settings.h"

#include "platform/UrlEscaping.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

engine_settings Remote()
{
    engine_settings e;
    e.package_folder_name = "my app";
    e.ftp_host = "ftp.example.com";
    e.ftp_user = "bob@example.com";
    e.ftp_password = "p@ss word";
    e.ftp_dir = "public_html/shop";
    e.ftp_port = 2121;
    e.http_url = "http://www.example.com/shop folder/";
    e.work_dir_name = "krw-work-dir-1700000000";
    e.ping_script_name = "ping test.php";
    e.setup_script_name = "setup.php";
    return e;
}

TEST(InstallSettings, DefaultsOfTheEngine)
{
    engine_settings e;
    EXPECT_TRUE(e.remote);
    EXPECT_EQ(e.ftp_port, 21);
    EXPECT_EQ(e.http_url, "http://");
    EXPECT_TRUE(e.ftp_host.empty() && e.ftp_password.empty() && e.local_dir.empty());
    EXPECT_EQ(e.steps, install_steps());
    const wxString name = WorkFolderName();
    EXPECT_TRUE(name.StartsWith("krw-work-dir-") && name.length() == 13 + 32) << name;
    EXPECT_NE(name, WorkFolderName()) << "the same name twice";

    e = Remote();
    e.steps.package_uploaded = true;
    e.ResetLocation();
    EXPECT_TRUE(e.ftp_host.empty() && e.ftp_user.empty() && e.ftp_password.empty() && e.ftp_dir.empty());
    EXPECT_EQ(e.http_url, "http://");
    EXPECT_EQ(e.ftp_port, 21);
    EXPECT_EQ(e.package_folder_name, "my app");  // not part of the location
    EXPECT_TRUE(e.steps.package_uploaded);
}

TEST(InstallSettings, TakeSettingsCopies)
{
    engine_settings e = Remote();
    install_settings s = TakeSettings(e);
    e.ftp_host = "changed";
    EXPECT_EQ(s.ftp_host, "ftp.example.com");
    EXPECT_EQ(s.work_dir, "my app/krw-work-dir-1700000000");
}

TEST(InstallSettings, AddressBuilders)
{
    const install_settings s = TakeSettings(Remote());
    struct Case {
        const char* name;
        std::function<wxString(const install_settings&)> build;
        const char* expected;
    };
    const Case cases[] = {
        {"FtpRootUrl", &install_settings::FtpRootUrl, "ftp://ftp.example.com"},
        {"FtpLoginUrl", &install_settings::FtpLoginUrl, "ftp://bob%40example%2Ecom:p%40ss%20word@ftp.example.com"},
        {"FtpDirUrl", &install_settings::FtpDirUrl, "ftp://ftp.example.com:2121/public_html/shop"},
        {"FtpLoginDirUrl", &install_settings::FtpLoginDirUrl,
         "ftp://bob%40example%2Ecom:p%40ss%20word@ftp.example.com:2121/public_html/shop"},
        {"WebUrl", &install_settings::WebUrl, "http://www.example.com/shop%20folder/"},
        {"PingScriptUrl", &install_settings::PingScriptUrl,
         "http://www.example.com/shop%20folder/my%20app/krw-work-dir-1700000000/ping%20test.php"},
        {"SetupScriptUrl", &install_settings::SetupScriptUrl,
         "http://www.example.com/shop%20folder/my%20app/krw-work-dir-1700000000/setup.php"},
        {"LoaderHelperUrl", &install_settings::LoaderHelperUrl,
         "http://www.example.com/shop%20folder/my app/quorvex/quorvex-loader-helper.php"},
        {"WebHost", &install_settings::WebHost, "www.example.com"},
        {"WorkDirPath escaped", [](const install_settings& x) { return x.WorkDirPath(true); },
         "my%20app/krw-work-dir-1700000000"},
        {"ModeTestDir", &install_settings::ModeTestDir, "my app/krw-work-dir-1700000000/modetestdir"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.build(s), c.expected) << c.name;
}

TEST(InstallSettings, WebUrlWithWebUser)
{
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"http://host.example/my dir/", "web user", "pa ss", "http://web%20user:pa%20ss@host.example/my%20dir/"},
        {"https://h/", "u", "", "https://u:@h/"},
        {"host.example/dir/", "u", "p", ""},  // no "://"
        {"http://", "u", "p", ""},            // nothing after it
        {"http://h/a b/", "", "ignored", "http://h/a%20b/"},
    };
    for (const Case& c : cases) {
        engine_settings e;
        e.http_url = c.url;
        e.http_user = c.user;
        e.http_password = c.password;
        EXPECT_EQ(TakeSettings(e).WebUrl(), c.expected) << c.url;
    }
}

TEST(InstallSettings, LoaderHelperUrlNeverCarriesCredentials)
{
    engine_settings e = Remote();
    e.http_user = "web";
    e.http_password = "secret";
    e.http_url = "http://typed:secret@host/";
    const wxString url = TakeSettings(e).LoaderHelperUrl();
    EXPECT_EQ(url, "http://host/my app/quorvex/quorvex-loader-helper.php");
    EXPECT_FALSE(url.Contains("secret"));
}

TEST(InstallSettings, WebHostAndWorkFolderEdges)
{
    const struct {
        const char* url;
        const char* host;
    } hosts[] = {{"http://h.example", "h.example"}, {"https://h:8080/x/", "h:8080"}, {"http://", ""}, {"h/x", ""}};
    for (const auto& c : hosts) {
        engine_settings e;
        e.http_url = c.url;
        EXPECT_EQ(TakeSettings(e).WebHost(), c.host) << c.url;
    }
    EXPECT_EQ(WorkFolderPath("", "krw-work-dir-1"), "krw-work-dir-1");
    EXPECT_EQ(WorkFolderPath("app", ""), "");
    engine_settings e;
    e.package_folder_name.clear();
    e.work_dir_name = "w";
    e.http_url = "http://h/";
    e.ping_script_name = "p.php";
    EXPECT_EQ(TakeSettings(e).PingScriptUrl(), "http://h/w/p.php");
    EXPECT_EQ(TakeSettings(e).LoaderHelperUrl(), "http://h/quorvex/quorvex-loader-helper.php");
}

}  // namespace
