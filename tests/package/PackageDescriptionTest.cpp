// Loading the package description from an item file, and the help addresses built from it.
#include "package/DescriptionLoadSteps.h"
#include "package/item_file.h"
#include "package/package_description.h"
#include "support/support.h"

#include "PackageBytes.h"

namespace {

using namespace packagebytes;
using testsupport::WriteFile;

// Records what Load hands to the translation steps.
class RecordingSteps : public DescriptionLoadSteps {
public:
    // Reads child 1 of child 0 of item 1067, the path FullDescription builds, so the test can see
    // which item_file Load passes. plugins_ok decides whether Load continues.
    bool InstallPlugins(item_file& items) override
    {
        calls += "plugins;";
        plugin_folder = items.get_item(1067).get_item(0).get_item(1).text();
        return plugins_ok;
    }
    // The locale added here is the only one LoadsEveryField expects from d.locales(), so the list
    // comes from this step.
    void WriteCatalogs(item_file&, std::vector<wxString>& locales) override
    {
        calls += "catalogs;";
        locales.push_back("de_DE");
    }
    void SetDefaultLocale(const wxString& locale) override
    {
        // Records the locale Load passes. With FullDescription it is the string stored under 1070.
        calls += "default:" + locale.ToStdString() + ";";
    }
    bool plugins_ok = true;
    std::string calls;
    std::string plugin_folder;
};

std::string Pair(ItemFileBuilder& b, int32_t id, const std::string& name, const std::string& content)
{
    // Content is a zlib blob under child id 1 and the name a string under child id 2, inside a
    // kind-0x80 parent.
    return Item(id, 0x80, "", {b.AddBlob(1, content, 1), StringItem(2, name)});
}

std::string List(int32_t id, const std::vector<std::string>& texts)
{
    std::vector<std::string> children;
    // Children are numbered from 0 in order, and the loaded lists keep that order:
    // permission_list()[1] pairs the second entries of lists 1052 and 1053.
    for (std::size_t i = 0; i < texts.size(); ++i) children.push_back(StringItem(static_cast<int32_t>(i), texts[i]));
    return Item(id, 0x80, "", children);
}

std::string FullDescription()
{
    ItemFileBuilder b;
    const std::pair<int32_t, const char*> strings[] = {
        {1000, "Shop Suite"}, {1018, "2.1"}, {1019, "3.0.6 build 12"}, {1024, "admin/index.php"},
        {1092, "https://help.example.com/h.php"}, {1093, "shop"}, {1026, "dev@example.com"},
        {1016, "install/post.php"}, {1070, "en_GB"}, {1081, "licence.txt"}, {1080, "readme.txt"},
        {1063, "notes.txt"}};
    for (const auto& [id, text] : strings) b.Add(StringItem(id, text));
    b.Add(b.AddBlob(1002, "Licence text", 1));
    // The 13 bytes include a NUL, so the loaded readme text stops at "Readme".
    b.Add(b.AddBlob(1015, std::string("Readme\0hidden", 13)));
    b.Add(b.AddBlob(1062, "Notes text"));
    b.Add(Pair(b, 1004, "ping.php", "<?php ping"));
    b.Add(Pair(b, 1005, "enc.php", std::string("enc\0bin", 7)));
    b.Add(Pair(b, 1009, "setup.php", "<?php setup"));
    b.Add(Pair(b, 1013, "untar.php", "<?php untar"));
    b.Add(IntItem(1033, 4711));
    b.Add(IntItem(1055, 812));
    b.Add(IntItem(1054, 9000000));
    for (int32_t flag : {1011, 1012, 1056, 1023, 1051, 1057, 1091, 1094, 1065, 1090, 1066, 1060, 1064}) {
        // Every flag is a one-byte value of 1, and each matching accessor is expected to be true.
        b.Add(Item(flag, 1, std::string(1, '\x01')));
    }
    b.Add(List(1052, {"data/", "config.php"}));
    b.Add(List(1053, {"777", "666"}));
    b.Add(List(1031, {"config.php", "db.ini"}));
    b.Add(List(1032, {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210"}));
    // The empty second mode is kept as an empty entry, not dropped.
    b.Add(List(1034, {"644", ""}));
    // Each wizard image has a blob under id 1 and a use number under id 2. The first is stored,
    // the second zlib-compressed, and both load back the same.
    b.Add(Item(1280, 0x80, "",
               {Item(1, 0x80, "", {b.AddBlob(1, "PNG1"), IntItem(2, 1)}),
                Item(2, 0x80, "", {b.AddBlob(1, "PNG2", 1), IntItem(2, 0)})}));
    b.Add(Item(1067, 0x80, "", {Item(0, 0x80, "", {StringItem(1, "plugfolder")})}));
    return b.Bytes();
}

class PackageDescriptionTest : public testsupport::SandboxedTest {
protected:
    wxString Write(const std::string& bytes)
    {
        // Every Write overwrites the same "desc" file, so a second Load reads new bytes from the
        // same path.
        WriteFile(InSandbox("desc"), bytes);
        return wxString(InSandbox("desc"));
    }
};

TEST_F(PackageDescriptionTest, LoadsEveryField)
{
    package_description d;
    RecordingSteps steps;
    ASSERT_TRUE(d.Load(Write(FullDescription()), &steps));
    // The steps run in this order: plug-ins, catalogs, then the default locale.
    EXPECT_EQ(steps.calls, "plugins;catalogs;default:en_GB;");
    EXPECT_EQ(steps.plugin_folder, "plugfolder");

    EXPECT_EQ(d.description_path(), wxString(InSandbox("desc")));
    EXPECT_EQ(d.package_name(), "Shop Suite");
    EXPECT_EQ(d.product_version(), "2.1");
    EXPECT_EQ(d.tarnwick_version(), "3.0.6 build 12");
    EXPECT_EQ(d.launch_page(), "admin/index.php");
    EXPECT_EQ(d.help_url(), "https://help.example.com/h.php");
    EXPECT_EQ(d.package_folder_name(), "shop");
    EXPECT_EQ(d.manufacturer_email(), "dev@example.com");
    EXPECT_EQ(d.post_install_script(), "install/post.php");
    EXPECT_EQ(d.default_locale(), "en_GB");
    EXPECT_EQ(d.licence().name, "licence.txt");
    EXPECT_EQ(d.licence().text, "Licence text");
    EXPECT_EQ(d.readme().name, "readme.txt");
    EXPECT_EQ(d.readme().text, "Readme");  // text ends at its first NUL
    EXPECT_EQ(d.intro_file().name, "notes.txt");
    EXPECT_EQ(d.intro_file().text, "Notes text");
    EXPECT_TRUE(d.intro_file_external());
    EXPECT_EQ(d.ping_script().name, "ping.php");
    EXPECT_EQ(d.ping_script().content, "<?php ping");
    EXPECT_EQ(d.encoded_test_script().content, std::string("enc\0bin", 7));
    EXPECT_EQ(d.setup_script().name, "setup.php");
    EXPECT_EQ(d.untar_script().content, "<?php untar");
    EXPECT_EQ(d.package_id(), 4711);
    EXPECT_EQ(d.item_count(), 812);
    EXPECT_EQ(d.byte_count(), 9000000);
    for (bool flag : {d.encoded_files(), d.all_binary(), d.upload_as_archive(), d.post_install_interactive(),
                      d.post_install_after_config(), d.enable_perms_warning(), d.use_server_perms(),
                      d.one_pass_permissions(), d.folder_name_changeable(), d.offer_local_install(),
                      d.plain_wizard_image(), d.client_relay()}) {
        EXPECT_TRUE(flag);
    }
    EXPECT_EQ(d.locales(), (std::vector<wxString>{"de_DE"}));
    ASSERT_EQ(d.permission_list().size(), 2u);
    EXPECT_EQ(d.permission_list()[1].path, "config.php");
    EXPECT_EQ(d.permission_list()[1].mode, "666");
    EXPECT_EQ(d.config_files(), (std::vector<wxString>{"config.php", "db.ini"}));
    EXPECT_EQ(d.config_file_digests()[1], "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(d.config_file_modes(), (std::vector<wxString>{"644", ""}));
    EXPECT_TRUE(d.GetWizardImage(1).use);
    EXPECT_EQ(d.GetWizardImage(1).png, "PNG1");
    EXPECT_FALSE(d.GetWizardImage(2).use);
    EXPECT_EQ(d.GetWizardImage(2).png, "PNG2");
    EXPECT_EQ(d.GetWizardImage(3).png, "");
    EXPECT_EQ(d.wizard_images().size(), 2u);
}

TEST_F(PackageDescriptionTest, EmptyOrMissingDescriptionsKeepDefaults)
{
    package_description fresh;
    EXPECT_TRUE(fresh.offer_local_install());  // before any Load

    // Two inputs: an empty file, and an index with zero items at position 0.
    for (const std::string& bytes : {std::string(), std::string(1, '\0') + I32(0) + I32(0)}) {
        package_description d;
        // A null steps pointer is accepted; Load still succeeds.
        EXPECT_TRUE(d.Load(Write(bytes), nullptr));
        EXPECT_EQ(d.package_name(), "");
        // A fresh description offers local install, but any Load without that flag turns it off.
        EXPECT_FALSE(d.offer_local_install());  // a loaded description without item 1090
        EXPECT_FALSE(d.intro_file_external());
        EXPECT_TRUE(d.config_files().empty());
    }
    package_description missing;
    // A missing file also loads as true and still records its path.
    EXPECT_TRUE(missing.Load(wxString(InSandbox("no-such-file")), nullptr));
    EXPECT_EQ(missing.description_path(), wxString(InSandbox("no-such-file")));
}

TEST_F(PackageDescriptionTest, WebAddressIntroIsAlwaysExternal)
{
    ItemFileBuilder b;
    b.Add(StringItem(1063, "see http://example.com/notes"));
    // The intro text contains a web address, so it counts as external even with 1064 set to 0.
    b.Add(IntItem(1064, 0));
    package_description d;
    ASSERT_TRUE(d.Load(Write(b.Bytes()), nullptr));
    EXPECT_TRUE(d.intro_file_external());
}

TEST_F(PackageDescriptionTest, PluginFolderFailureStopsTheLoad)
{
    package_description d;
    RecordingSteps steps;
    steps.plugins_ok = false;
    // A false return from the plug-in step ends Load at once. Fields read earlier keep their
    // values, and the lists filled later stay empty.
    EXPECT_FALSE(d.Load(Write(FullDescription()), &steps));
    EXPECT_EQ(steps.calls, "plugins;");
    EXPECT_EQ(d.package_name(), "Shop Suite");  // read before the plug-ins
    EXPECT_EQ(d.default_locale(), "");          // read after them
    EXPECT_TRUE(d.config_files().empty());
    EXPECT_TRUE(d.permission_list().empty());
}

TEST_F(PackageDescriptionTest, SecondLoadResizesTheLists)
{
    package_description d;
    ASSERT_TRUE(d.Load(Write(FullDescription()), nullptr));
    ItemFileBuilder b;
    b.Add(List(1031, {"only.php"}));
    // A second Load replaces every list. Those absent from the new file end up empty, not kept
    // from the first load.
    ASSERT_TRUE(d.Load(Write(b.Bytes()), nullptr));
    EXPECT_EQ(d.config_files(), (std::vector<wxString>{"only.php"}));
    EXPECT_TRUE(d.permission_list().empty());
    EXPECT_TRUE(d.wizard_images().empty());
}

TEST_F(PackageDescriptionTest, HelpUrlPerPage)
{
    ItemFileBuilder b;
    b.Add(StringItem(1019, "3.0.6 build 12"));
    b.Add(StringItem(1063, "notes.txt"));
    package_description d;
    ASSERT_TRUE(d.Load(Write(b.Bytes()), nullptr));
    const wxString base = package_description::kBuiltInHelpEndpoint;

    // The first context gives type=remote and a locale, and on page 7 also the host and folder.
    // The second gives type=local and no locale.
    HelpUrlContext ftp{true, "ftp.example.com", "/web site/shop", "de_DE"};
    HelpUrlContext local{false, "", "", ""};
    struct Case {
        int page;
        const HelpUrlContext& context;
        wxString expected;
    } cases[] = {
        {0, ftp, base},
        {12, ftp, base},
        {-1, ftp, base},
        {1, local, base + "?page=intro&version=3.0.6&type=local&introfile=0"},
        {7, ftp,
         base + "?page=http&version=3.0.6&type=remote&locale=de_DE&introfile=0"
                "&ftp_host=ftp%2Eexample%2Ecom&ftp_dir=%2Fweb%20site%2Fshop"},
        {11, ftp, base + "?page=configure&version=3.0.6&type=remote&locale=de_DE&introfile=0"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.HelpUrl(c.page, c.context), c.expected) << c.page;

    ItemFileBuilder own;
    own.Add(StringItem(1092, "https://vendor.example/help"));
    own.Add(StringItem(1081, "licence.txt"));
    // The new file has its own help address under 1092 and no version string, so the version
    // parameter comes out empty.
    ASSERT_TRUE(d.Load(Write(own.Bytes()), nullptr));
    // Page 2 names the licence page and adds license=0, where the earlier file's pages added
    // introfile=0.
    EXPECT_EQ(d.HelpUrl(2, local), "https://vendor.example/help?page=license&version=&type=local&license=0");
    // An unknown page gives the package's own bare address.
    EXPECT_EQ(d.HelpUrl(99, local), "https://vendor.example/help");
}

}  // namespace
