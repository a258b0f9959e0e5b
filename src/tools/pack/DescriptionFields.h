#pragma once
// The simple fields of a package description: their manifest keys (the field names of the
// description) and the item numbers they are stored under. Shared by the manifest reader, which
// accepts exactly these keys, and the description builder, which writes them.
#include <cstdint>

namespace pack {

struct DescriptionField {
    const char* key;
    std::int32_t item;
};

inline constexpr DescriptionField kStringFields[] = {
    {"package_name", 1000},       {"product_version", 1018},    {"tarnwick_version", 1019},
    {"launch_page", 1024},        {"help_url", 1092},           {"package_folder_name", 1093},
    {"manufacturer_email", 1026}, {"post_install_script", 1016}, {"default_locale", 1070},
};

inline constexpr DescriptionField kFlagFields[] = {
    {"intro_file_external", 1064},    {"encoded_files", 1011},        {"all_binary", 1012},
    {"upload_as_archive", 1056},      {"post_install_interactive", 1023},
    {"post_install_after_config", 1091}, {"enable_perms_warning", 1051}, {"use_server_perms", 1057},
    {"one_pass_permissions", 1060},   {"folder_name_changeable", 1065}, {"offer_local_install", 1090},
    {"plain_wizard_image", 1066},     {"client_relay", 1094},
};

// Documents: the name item and the text item.
struct DocumentField {
    const char* key;
    std::int32_t name_item;
    std::int32_t text_item;
};

inline constexpr DocumentField kDocumentFields[] = {
    {"licence", 1081, 1002}, {"readme", 1080, 1015}, {"intro_file", 1063, 1062}};

// Helper scripts: a pair item (child 1 the content blob, child 2 the name string).
inline constexpr DescriptionField kScriptFields[] = {
    {"ping_script", 1004}, {"encoded_test_script", 1005}, {"setup_script", 1009}, {"untar_script", 1013}};

// Numbers the packager writes; package_id comes from the manifest, the others from the archive.
inline constexpr std::int32_t kPackageIdItem = 1033;
inline constexpr std::int32_t kItemCountItem = 1055;
inline constexpr std::int32_t kByteCountItem = 1054;

// Lists.
inline constexpr std::int32_t kCatalogsItem = 1061;
inline constexpr std::int32_t kPluginsItem = 1067;
inline constexpr std::int32_t kPermissionPathsItem = 1052;
inline constexpr std::int32_t kPermissionModesItem = 1053;
inline constexpr std::int32_t kConfigFilesItem = 1031;
inline constexpr std::int32_t kConfigDigestsItem = 1032;
inline constexpr std::int32_t kConfigModesItem = 1034;
inline constexpr std::int32_t kWizardImagesItem = 1280;

}  // namespace pack
