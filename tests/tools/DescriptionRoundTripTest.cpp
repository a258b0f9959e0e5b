// Manifest -> tarnwick-pack -> the driver's readers (through inspect, which loads the package
// with package_description::Load): every field of the package description arrives as written.
#include <gtest/gtest.h>

#include "PackFixture.h"
#include "package/UnpackDescription.h"
#include "package/item_file.h"

using nlohmann::json;

namespace {

// The application folder holds shop/ with three files of 19, 17 and 4 bytes; the other files feed
// description fields, catalogs, plug-ins and pictures.
class DescriptionRoundTrip : public PackFixture {
protected:
    void SetUp() override
    {
        PackFixture::SetUp();
        Put("app/shop/index.php", "<?php echo 'shop';\n");
        Put("app/shop/conf/settings.php", "<?php $db = 'x';\n");
        Put("app/shop/conf/other.ini", "a=1\n");
        Put("docs/licence.txt", "Licence text\n");
        Put("docs/readme.txt", "Read me\n");
        Put("scripts/ping.php", "<?php echo 'pong';");
        // Built with an explicit length so all 10 bytes, non-text ones included, end up in the
        // file.
        Put("scripts/enc.php", std::string("\x01\x02encoded\xff", 10));
        Put("scripts/setup.php", "<?php // setup");
        Put("scripts/untar.php", "<?php // untar");
        // 4 leading bytes plus " catalog" gives the explicit 12.
        Put("build/de_DE.mo", std::string("\xde\x12\x04\x95 catalog", 12));
        Put("build/fr.mo", "fr catalog");
        Put("plugins/hook.dll", "MZ plugin");
        Put("plugins/hook.txt", "notes");
        Put("images/side.png", "\x89PNG side");
        Put("images/head.png", "\x89PNG header picture");
    }

    // Built anew on each call, so tests can compare results against it and edit a copy without
    // affecting other tests.
    json FullManifest()
    {
        return json{
            {"application_folder", "app"},
            {"package_name", "Shop"},
            {"product_version", "2.5.1"},
            {"tarnwick_version", "3.1 beta"},
            {"launch_page", "index.php"},
            {"help_url", "http://help.example.invalid/"},
            {"package_folder_name", "shop"},
            {"manufacturer_email", "vendor@example.invalid"},
            {"post_install_script", "install/post.php"},
            {"default_locale", "de_DE"},
            {"licence", {{"file", "docs/licence.txt"}}},
            {"readme", {{"name", "LIESMICH.txt"}, {"file", "docs/readme.txt"}}},
            {"intro_file", {{"name", "http://example.invalid/notes.html"}}},
            {"intro_file_external", false},
            {"ping_script", {{"file", "scripts/ping.php"}}},
            {"encoded_test_script", {{"name", "enc-test.php"}, {"file", "scripts/enc.php"}}},
            {"setup_script", {{"file", "scripts/setup.php"}}},
            {"untar_script", {{"name", "untar.php"}, {"text", "<?php // inline"}}},
            {"package_id", -7},
            {"encoded_files", true},
            {"all_binary", true},
            {"upload_as_archive", true},
            {"post_install_interactive", true},
            {"post_install_after_config", true},
            {"enable_perms_warning", true},
            {"use_server_perms", true},
            {"one_pass_permissions", true},
            {"folder_name_changeable", true},
            {"offer_local_install", false},
            {"plain_wizard_image", true},
            {"client_relay", true},
            {"catalogs", {{{"locale", "de_DE"}, {"file", "de_DE.mo"}}, {{"locale", "fr"}, {"file", "fr.mo"}}}},
            {"plugins", {{{"folder", "hooks"}, {"files", {"plugins/hook.dll", "plugins/hook.txt"}}}}},
            {"permission_list", {{{"path", "data"}, {"mode", "777"}}, {{"path", "cache/"}, {"mode", "0755"}}}},
            {"config_files", {{{"path", "conf/settings.php"}, {"mode", "600"}}, {{"path", "conf/other.ini"}}}},
            {"wizard_images", {{"1", {{"file", "images/side.png"}}}, {"2", {{"file", "images/head.png"}, {"use", false}}}}},
        };
    }
};

TEST_F(DescriptionRoundTrip, EveryFieldArrivesUnderItsName)
{
    // The catalogs name only "de_DE.mo" and "fr.mo", which is why the build folder is passed as a
    // search folder.
    ASSERT_EQ(Pack(FullManifest(), "--search-dir " + InSandbox("build")), 0) << Errors();
    const json d = Inspect(Package())["description"];

    for (const char* key : {"package_name", "product_version", "tarnwick_version", "launch_page", "help_url",
                            "package_folder_name", "manufacturer_email", "post_install_script", "default_locale"})
        EXPECT_EQ(d[key], FullManifest()[key]) << key;
    // Given only a file, the name comes from the file's last path part and the text from its
    // content.
    EXPECT_EQ(d["licence"], (json{{"name", "licence.txt"}, {"text", "Licence text\n"}}));
    EXPECT_EQ(d["readme"], (json{{"name", "LIESMICH.txt"}, {"text", "Read me\n"}}));
    EXPECT_EQ(d["intro_file"], (json{{"name", "http://example.invalid/notes.html"}, {"text", ""}}));
    // The manifest says false here; the web-address name alone makes the result true.
    EXPECT_EQ(d["intro_file_external"], true);  // a web address is always opened outside
    EXPECT_EQ(d["ping_script"], (json{{"name", "ping.php"}, {"content", "<?php echo 'pong';"}}));
    EXPECT_EQ(d["encoded_test_script"]["name"], "enc-test.php");
    EXPECT_EQ(d["setup_script"], (json{{"name", "setup.php"}, {"content", "<?php // setup"}}));
    EXPECT_EQ(d["untar_script"], (json{{"name", "untar.php"}, {"content", "<?php // inline"}}));
    EXPECT_EQ(d["package_id"], -7);
    EXPECT_EQ(d["item_count"], 5);  // shop/, shop/conf/, two files there, shop/index.php
    // index.php 19 + settings.php 17 + other.ini 4; files outside the application folder do not
    // count.
    EXPECT_EQ(d["byte_count"], 19 + 17 + 4);
    for (const char* flag : {"encoded_files", "all_binary", "upload_as_archive", "post_install_interactive",
                             "post_install_after_config", "enable_perms_warning", "use_server_perms",
                             "one_pass_permissions", "folder_name_changeable", "plain_wizard_image", "client_relay"})
        EXPECT_EQ(d[flag], true) << flag;
    EXPECT_EQ(d["offer_local_install"], false);
    EXPECT_EQ(d["locales"], (json{"de_DE", "fr"}));
    // Modes are kept as written, so "0755" is not shortened and "cache/" keeps its slash.
    EXPECT_EQ(d["permission_list"], (json{{{"path", "data"}, {"mode", "777"}}, {{"path", "cache/"}, {"mode", "0755"}}}));
    EXPECT_EQ(d["config_files"], (json{"conf/settings.php", "conf/other.ini"}));
    // These are fixed digests of the two fixture files, so any change to the text of settings.php
    // or other.ini in SetUp changes them.
    EXPECT_EQ(d["config_file_digests"], (json{"e4aca4e98689ca2801b898c07416af8d", "d5e29449b9e66d5b4bb0d6ce48fbbcb1"}))
        << "md5sum of the two configuration files";
    // A configuration file listed without a mode gets an empty string in the same position.
    EXPECT_EQ(d["config_file_modes"], (json{"600", ""}));
    // Sizes are the picture files' lengths, 9 and 19 bytes; "use" is true when the manifest leaves
    // it out.
    EXPECT_EQ(d["wizard_images"], (json{{"1", {{"use", true}, {"size", 9}}}, {"2", {{"use", false}, {"size", 19}}}}));
}

// The bytes of the blobs (catalogs, plug-ins, encoded scripts, pictures) are not only the right
// size: read them with the item file reader from the unpacked section 1.
TEST_F(DescriptionRoundTrip, BlobBytesArriveExactly)
{
    json manifest = FullManifest();
    manifest["compress_blobs"] = false;  // stored blobs here; compressed ones in the test above
    ASSERT_EQ(Pack(manifest, "--search-dir " + InSandbox("build")), 0) << Errors();
    wxString description;
    // Creates the driver/ folder that UnpackDescription writes into.
    Put("driver/.keep", "");
    ASSERT_TRUE(UnpackDescription(Sections(), InSandbox("driver/"), description));
    item_file items;
    ASSERT_TRUE(items.Open(description));
    auto blob = [&](const item& it) { return items.Blob(it).value_or("<none>"); };
    // The item numbers and child indices follow the layout that tarnwick-pack writes; each
    // comparison takes the whole source file, so any truncation or change of bytes fails.
    EXPECT_EQ(blob(items.get_item(1061).get_item(0).get_item(1)), testsupport::ReadFile(InSandbox("build/de_DE.mo")));
    EXPECT_EQ(items.get_item(1061).get_item(1).get_item(2).text(), "fr");
    const item& files = items.get_item(1067).get_item(0).get_item(2);
    EXPECT_EQ(items.get_item(1067).get_item(0).get_item(1).text(), "hooks");
    EXPECT_EQ(blob(files.get_item(0)), "MZ plugin");
    EXPECT_EQ(files.get_item(1).get_item(0).text(), "hook.txt");
    EXPECT_EQ(blob(items.get_item(1005).get_item(1)), testsupport::ReadFile(InSandbox("scripts/enc.php")));
    EXPECT_EQ(blob(items.get_item(1280).get_item(2).get_item(1)), "\x89PNG header picture");
    // Method 0 is expected here, where compress_blobs is false.
    EXPECT_EQ(items.get_item(1002).blob()->method, 0);
}

TEST_F(DescriptionRoundTrip, MinimalManifestGivesEmptyFieldsAndOffersLocalInstall)
{
    ASSERT_EQ(Pack(json{{"application_folder", "app"}}), 0) << Errors();
    const json d = Inspect(Package())["description"];
    EXPECT_EQ(d["package_name"], "");
    EXPECT_EQ(d["licence"], (json{{"name", ""}, {"text", ""}}));
    // offer_local_install is the one flag that is true by default; the others default to false.
    EXPECT_EQ(d["offer_local_install"], true);
    EXPECT_EQ(d["intro_file_external"], false);
    EXPECT_EQ(d["locales"], json::array());
    EXPECT_EQ(d["config_files"], json::array());
    EXPECT_EQ(d["wizard_images"], json::object());
}

// One refused manifest: a label for failure messages, the manifest, and a piece of text the errors
// must contain.
struct ManifestFault {
    const char* what;
    json manifest;
    const char* message;
};

TEST_F(DescriptionRoundTrip, ManifestFaultsAreRefusedWithTheKeyNamed)
{
    // 4294967296 is 2^32; it is refused here while -7 was accepted above.
    const std::vector<ManifestFault> faults = {
        {"unknown key", {{"application_folder", "app"}, {"pakage_name", "x"}}, "unknown key \"pakage_name\""},
        {"wrong type", {{"application_folder", "app"}, {"all_binary", "yes"}}, "all_binary must be true or false"},
        {"missing file", {{"application_folder", "app"}, {"licence", {{"file", "nope.txt"}}}}, "licence.file: file \"nope.txt\" not found"},
        {"bad mode", {{"application_folder", "app"}, {"permission_list", {{{"path", "a"}, {"mode", "rwx"}}}}}, "permission_list[0].mode"},
        {"missing config file", {{"application_folder", "app"}, {"config_files", {{{"path", "conf/none.php"}}}}}, "configuration file conf/none.php not found"},
        {"unknown archive mode target", {{"application_folder", "app"}, {"archive_modes", {{"shop/nothing", "1755"}}}}, "shop/nothing"},
        {"no application", json::object(), "no application folder"},
        {"id out of range", {{"application_folder", "app"}, {"package_id", 4294967296LL}}, "package_id"},
        {"third wizard image", {{"application_folder", "app"}, {"wizard_images", {{"3", {{"file", "images/side.png"}}}}}}, "wizard_images.3"},
    };
    for (const ManifestFault& fault : faults) {
        // EXPECT rather than ASSERT, so every case is checked even after one fails.
        EXPECT_EQ(Pack(fault.manifest), 1) << fault.what;
        EXPECT_NE(Errors().find(fault.message), std::string::npos) << fault.what << ": " << Errors();
        // test -e a -o -e b succeeds if either exists, so this checks that neither the package nor
        // a .part file is left behind.
        EXPECT_FALSE(testsupport::RunCommand("test -e " + Package() + " -o -e " + Package() + ".part") == 0) << fault.what;
    }
}

}  // namespace
