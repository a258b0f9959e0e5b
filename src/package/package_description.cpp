/*
 * Fills package_description from an item file in one Load call. Each Read helper looks items up by
 * fixed id through item_file, where a missing or mistyped item yields empty text, 0 or false. So a
 * description that lacks an item resets that field rather than keeping the old value. Load runs
 * the helpers in a set order and hands the open item_file to the optional DescriptionLoadSteps for
 * plug-ins, catalogs and the default locale. HelpUrl later builds help addresses from the loaded
 * fields.
 */
#include "package/package_description.h"

#include "package/DescriptionLoadSteps.h"
#include "package/item_file.h"
#include "platform/TextBytes.h"
#include "platform/UrlEscaping.h"

const char* const package_description::kBuiltInHelpEndpoint = "https://help.tarnwick.com/installer/";

namespace {

// Item numbers of the description.
enum : int32_t {
    kPackageName = 1000,
    kLicenceText = 1002,
    kPingScript = 1004,
    kEncodedTestScript = 1005,
    kSetupScript = 1009,
    kEncodedFiles = 1011,
    kAllBinary = 1012,
    kUntarScript = 1013,
    kReadmeText = 1015,
    kPostInstallScript = 1016,
    kProductVersion = 1018,
    kTarnwickVersion = 1019,
    kPostInstallInteractive = 1023,
    kLaunchPage = 1024,
    kManufacturerEmail = 1026,
    kConfigFiles = 1031,
    kConfigFileDigests = 1032,
    kPackageId = 1033,
    kConfigFileModes = 1034,
    kEnablePermsWarning = 1051,
    kPermissionPaths = 1052,
    kPermissionModes = 1053,
    kByteCount = 1054,
    kItemCount = 1055,
    kUploadAsArchive = 1056,
    kUseServerPerms = 1057,
    kOnePassPermissions = 1060,
    kIntroText = 1062,
    kIntroName = 1063,
    kIntroExternal = 1064,
    kFolderNameChangeable = 1065,
    kPlainWizardImage = 1066,
    kDefaultLocale = 1070,
    kReadmeName = 1080,
    kLicenceName = 1081,
    kPostInstallAfterConfig = 1091,
    kOfferLocalInstall = 1090,
    kHelpUrl = 1092,
    kPackageFolderName = 1093,
    kClientRelay = 1094,
    kWizardImages = 1280,
};

wxString TextOf(const item& it) { return platform::TextFromBytes(it.text()); }

// A blob's bytes as text, up to the first NUL byte.
wxString BlobText(const std::optional<std::string>& blob)
{
    // c_str cuts the text at the first NUL, and an absent blob gives empty text.
    return blob ? platform::TextFromBytes(std::string(blob->c_str())) : wxString();
}

// Element i of a list is the text of its child with id i.
std::vector<wxString> TextList(const item& list)
{
    // Example: a list whose children have the ids 0 and 2 has a count of 2. It yields the text of
    // id 0 and an empty text for the missing id 1, and id 2 is never read.
    std::vector<wxString> texts;
    for (int i = 0; i < list.child_count(); ++i) texts.push_back(TextOf(list.get_item(i)));
    return texts;
}

package_script ReadScript(const item_file& items, int32_t id)
{
    const item& pair = items.get_item(id);
    package_script script;
    // A missing pair or blob gives an empty script through the static empty item, not an error.
    script.content = items.Blob(pair.get_item(1)).value_or(std::string());
    script.name = TextOf(pair.get_item(2));
    return script;
}

package_document ReadDocument(const item_file& items, int32_t nameId, int32_t textId)
{
    return package_document{TextOf(items.get_item(nameId)), BlobText(items.Blob(items.get_item(textId)))};
}

bool Flag(const item_file& items, int32_t id) { return items.get_item(id).number() != 0; }

}  // namespace

bool package_description::Load(const wxString& descriptionPath, DescriptionLoadSteps* steps)
{
    description_path_ = descriptionPath;
    item_file items;
    items.Open(descriptionPath);  // a file that cannot be opened leaves every item missing

    ReadWizardImages(items);
    ReadStrings(items);
    ReadDocuments(items);
    intro_file_external_ = intro_file_.name.Contains("http://") || Flag(items, kIntroExternal);
    ReadScripts(items);
    ReadFlags(items);
    manufacturer_email_ = TextOf(items.get_item(kManufacturerEmail));
    post_install_script_ = TextOf(items.get_item(kPostInstallScript));

    // Returning here leaves the locales, default locale, permission list and config lists as an
    // earlier load set them.
    if (steps && !steps->InstallPlugins(items)) return false;
    // Cleared first so that WriteCatalogs fills an empty list; without steps the list stays empty.
    locales_.clear();
    if (steps) steps->WriteCatalogs(items, locales_);
    default_locale_ = TextOf(items.get_item(kDefaultLocale));
    if (steps) steps->SetDefaultLocale(default_locale_);

    ReadLists(items);
    return true;
}

void package_description::ReadWizardImages(const item_file& items)
{
    // Cleared first, so images missing from this description do not survive from an earlier load.
    wizard_images_.clear();
    const item& images = items.get_item(kWizardImages);
    for (int n = 1; n <= 2; ++n) {
        const item& entry = images.get_item(n);
        const blob_reference* png = entry.get_item(1).blob();
        // An entry is skipped when it has no children, its child 1 is not a blob or the blob's
        // data size is negative. A data size of 0 is kept with empty PNG data, since ReadBlob then
        // gives nothing.
        if (entry.child_count() < 1 || !png || png->data_size < 0) continue;
        // Child 2 is the use flag, and any nonzero number counts as true.
        wizard_images_[n] = wizard_image{entry.get_item(2).number() != 0, items.ReadBlob(*png).value_or("")};
    }
}

void package_description::ReadStrings(const item_file& items)
{
    package_name_ = TextOf(items.get_item(kPackageName));
    product_version_ = TextOf(items.get_item(kProductVersion));
    tarnwick_version_ = TextOf(items.get_item(kTarnwickVersion));
    launch_page_ = TextOf(items.get_item(kLaunchPage));
    help_url_ = TextOf(items.get_item(kHelpUrl));
    package_folder_name_ = TextOf(items.get_item(kPackageFolderName));
}

void package_description::ReadDocuments(const item_file& items)
{
    licence_ = ReadDocument(items, kLicenceName, kLicenceText);
    readme_ = ReadDocument(items, kReadmeName, kReadmeText);
    intro_file_ = ReadDocument(items, kIntroName, kIntroText);
}

void package_description::ReadScripts(const item_file& items)
{
    ping_script_ = ReadScript(items, kPingScript);
    encoded_test_script_ = ReadScript(items, kEncodedTestScript);
    setup_script_ = ReadScript(items, kSetupScript);
    untar_script_ = ReadScript(items, kUntarScript);
}

void package_description::ReadFlags(const item_file& items)
{
    package_id_ = items.get_item(kPackageId).number();
    item_count_ = items.get_item(kItemCount).number();
    byte_count_ = items.get_item(kByteCount).number();
    encoded_files_ = Flag(items, kEncodedFiles);
    all_binary_ = Flag(items, kAllBinary);
    upload_as_archive_ = Flag(items, kUploadAsArchive);
    post_install_interactive_ = Flag(items, kPostInstallInteractive);
    enable_perms_warning_ = Flag(items, kEnablePermsWarning);
    use_server_perms_ = Flag(items, kUseServerPerms);
    post_install_after_config_ = Flag(items, kPostInstallAfterConfig);
    client_relay_ = Flag(items, kClientRelay);
    folder_name_changeable_ = Flag(items, kFolderNameChangeable);
    // A description without this item sets the flag to false, even though the field starts true.
    offer_local_install_ = Flag(items, kOfferLocalInstall);
    plain_wizard_image_ = Flag(items, kPlainWizardImage);
}

void package_description::ReadLists(const item_file& items)
{
    const item& paths = items.get_item(kPermissionPaths);
    const item& modes = items.get_item(kPermissionModes);
    permission_list_.clear();
    // The paths list decides the length, and a path with no mode at the same index gets an empty
    // mode text.
    for (int i = 0; i < paths.child_count(); ++i) {
        permission_list_.push_back(permission_entry{TextOf(paths.get_item(i)), TextOf(modes.get_item(i))});
    }
    one_pass_permissions_ = Flag(items, kOnePassPermissions);
    config_files_ = TextList(items.get_item(kConfigFiles));
    config_file_digests_ = TextList(items.get_item(kConfigFileDigests));
    config_file_modes_ = TextList(items.get_item(kConfigFileModes));
}

const wizard_image& package_description::GetWizardImage(int n) const
{
    static const wizard_image empty;
    auto it = wizard_images_.find(n);
    return it == wizard_images_.end() ? empty : it->second;
}

wxString package_description::HelpUrl(int page, const HelpUrlContext& context) const
{
    static const char* const kPageNames[] = {"",        "intro", "license", "introfile", "localremote", "loc",
                                             "ftp",     "http",  "review",  "actions",   "done",        "configure"};
    wxString url = help_url_.empty() ? wxString(kBuiltInHelpEndpoint) : help_url_;
    // Pages outside 1 to 11 give the base alone, so entry 0 of the table is never used.
    if (page < 1 || page > 11) return url;
    // Example: page 2 for a local install with locale "de" and no named documents gives
    // base?page=license&version=...&type=local&locale=de.
    url << "?page=" << kPageNames[page];
    // Only the text before the first blank is sent, so "5.2 beta" sends "5.2".
    url << "&version=" << tarnwick_version_.BeforeFirst(' ');
    url << "&type=" << (context.remote ? "remote" : "local");
    if (!context.locale.empty()) url << "&locale=" << context.locale;
    // These parameters carry 0 whenever the document has a name and are left out otherwise.
    if (!intro_file_.name.empty()) url << "&introfile=0";
    if (!licence_.name.empty()) url << "&license=0";
    // Only page 7 adds the FTP host and folder, each escaped for use in a URL.
    if (page == 7) {
        url << "&ftp_host=" << EscapeURLPart(context.ftp_host);
        url << "&ftp_dir=" << EscapeURLPart(context.ftp_folder);
    }
    return url;
}
