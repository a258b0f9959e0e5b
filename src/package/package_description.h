#pragma once
// The loaded package description: everything the driver knows about the application it
// installs. Created empty at start-up, filled once by Load on the main thread, then only read
// (from any thread; getters return copies).
#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

class DescriptionLoadSteps;
class item_file;

// A document shown by the wizard: its name (file name or web address) and its built-in text.
struct package_document {
    wxString name;
    wxString text;
};

// A helper script uploaded to the server: its file name and its content (bytes as shipped).
struct package_script {
    wxString name;
    std::string content;
};

// A custom wizard picture: whether to use it and its PNG data.
struct wizard_image {
    bool use = false;
    std::string png;
};

// A file or folder whose permission the done page lists: path and chmod mode text.
struct permission_entry {
    wxString path;
    wxString mode;
};

// What HelpUrl needs besides the description: the install type, the FTP host and folder of the
// install settings and the current locale name.
struct HelpUrlContext {
    bool remote = true;
    wxString ftp_host;
    wxString ftp_folder;
    wxString locale;
};

class package_description {
public:
    // The vendor's online help, used when the package names none.
    static const char* const kBuiltInHelpEndpoint;

    // Reads the item file at descriptionPath (a file that cannot be opened loads as empty) and
    // runs steps (catalogs, plug-ins, default locale) when given. False only when the plug-in
    // folder cannot be created; the fields read after that step then stay as they were.
    bool Load(const wxString& descriptionPath, DescriptionLoadSteps* steps);

    // The picture n (1 side picture, 2 header picture), or an empty entry.
    const wizard_image& GetWizardImage(int n) const;
    // Help address for the wizard page number; the base alone for an unknown page.
    wxString HelpUrl(int page, const HelpUrlContext& context) const;

    wxString description_path() const { return description_path_; }
    wxString package_name() const { return package_name_; }
    wxString product_version() const { return product_version_; }
    wxString tarnwick_version() const { return tarnwick_version_; }
    wxString launch_page() const { return launch_page_; }
    wxString help_url() const { return help_url_; }
    wxString package_folder_name() const { return package_folder_name_; }
    wxString manufacturer_email() const { return manufacturer_email_; }
    wxString post_install_script() const { return post_install_script_; }
    wxString default_locale() const { return default_locale_; }
    package_document licence() const { return licence_; }
    package_document readme() const { return readme_; }
    package_document intro_file() const { return intro_file_; }
    bool intro_file_external() const { return intro_file_external_; }
    package_script ping_script() const { return ping_script_; }
    package_script encoded_test_script() const { return encoded_test_script_; }
    package_script setup_script() const { return setup_script_; }
    package_script untar_script() const { return untar_script_; }
    int package_id() const { return package_id_; }
    int item_count() const { return item_count_; }
    int byte_count() const { return byte_count_; }
    bool encoded_files() const { return encoded_files_; }
    bool all_binary() const { return all_binary_; }
    bool upload_as_archive() const { return upload_as_archive_; }
    bool post_install_interactive() const { return post_install_interactive_; }
    bool post_install_after_config() const { return post_install_after_config_; }
    bool enable_perms_warning() const { return enable_perms_warning_; }
    bool use_server_perms() const { return use_server_perms_; }
    bool one_pass_permissions() const { return one_pass_permissions_; }
    bool folder_name_changeable() const { return folder_name_changeable_; }
    bool offer_local_install() const { return offer_local_install_; }
    bool plain_wizard_image() const { return plain_wizard_image_; }
    bool client_relay() const { return client_relay_; }
    std::vector<wxString> locales() const { return locales_; }
    std::vector<permission_entry> permission_list() const { return permission_list_; }
    std::vector<wxString> config_files() const { return config_files_; }
    std::vector<wxString> config_file_digests() const { return config_file_digests_; }
    std::vector<wxString> config_file_modes() const { return config_file_modes_; }
    std::map<int, wizard_image> wizard_images() const { return wizard_images_; }

private:
    void ReadWizardImages(const item_file& items);
    void ReadStrings(const item_file& items);
    void ReadDocuments(const item_file& items);
    void ReadScripts(const item_file& items);
    void ReadFlags(const item_file& items);
    void ReadLists(const item_file& items);

    wxString description_path_;
    wxString package_name_;
    wxString product_version_;
    wxString tarnwick_version_;
    wxString launch_page_;
    wxString help_url_;
    wxString package_folder_name_;
    wxString manufacturer_email_;
    wxString post_install_script_;
    wxString default_locale_;
    package_document licence_;
    package_document readme_;
    package_document intro_file_;
    bool intro_file_external_ = false;
    package_script ping_script_;
    package_script encoded_test_script_;
    package_script setup_script_;
    package_script untar_script_;
    int package_id_ = 0;
    int item_count_ = 0;
    int byte_count_ = 0;
    bool encoded_files_ = false;
    bool all_binary_ = false;
    bool upload_as_archive_ = false;
    bool post_install_interactive_ = false;
    bool post_install_after_config_ = false;
    bool enable_perms_warning_ = false;
    bool use_server_perms_ = false;
    bool one_pass_permissions_ = false;
    bool folder_name_changeable_ = false;
    bool offer_local_install_ = true;  // until a loaded description says otherwise
    bool plain_wizard_image_ = false;
    bool client_relay_ = false;
    std::vector<wxString> locales_;
    std::vector<permission_entry> permission_list_;
    std::vector<wxString> config_files_;
    std::vector<wxString> config_file_digests_;
    std::vector<wxString> config_file_modes_;
    std::map<int, wizard_image> wizard_images_;
};
