/*
 * Produces a JSON report of an installation executable without installing anything. Inspect reads
 * the section table and the leading offset from the trailer. It unpacks the description into a
 * scratch folder and loads it with InspectLoadSteps, extracts the localised files into the same
 * folder, then walks the archive section. The scratch folder and everything written to it are
 * removed when Inspect returns. The report uses ordered JSON, so keys appear in the order they are
 * added.
 */
#include "tools/pack/Inspector.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "package/DetectArchiveKind.h"
#include "package/ExtractLocalisedFiles.h"
#include "package/PackageArchive.h"
#include "package/UnpackDescription.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "tools/pack/InspectLoadSteps.h"

namespace pack {

namespace {

using Json = nlohmann::ordered_json;

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// The readers write the inflated description and the localised files into a driver folder;
// inspect gives them a private temporary one and removes it afterwards.
class ScratchFolder {
public:
    // mkdtemp fills in the six X's in place and creates the folder with owner-only access; on
    // failure path_ stays empty and Ok reports false.
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-inspect-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder()
    {
        // remove_all is given an error_code, so a failure to delete is ignored instead of thrown
        // from the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Ok() const { return !path_.empty(); }
    wxString DriverFolder() const { return wxString::FromUTF8(path_ + "/"); }

private:
    std::string path_;
};

bool ReadLeadingOffset(const wxString& path, std::int64_t& leading, std::int64_t& file_size)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.utf8_str(), "rb"), &std::fclose);
    unsigned char bytes[4];
    // The leading offset is the 4 bytes starting 16 bytes before the end of the file, read as a
    // little-endian signed 32-bit value.
    if (!file || std::fseek(file.get(), -16, SEEK_END) != 0 || std::fread(bytes, 1, 4, file.get()) != 4) return false;
    leading = static_cast<std::int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24));
    // After the read, the position is 12 bytes before the end, so adding 12 gives the file size.
    // For a 1000-byte file, the read starts at 984 and ends at 988, and 988 + 12 = 1000.
    file_size = std::ftell(file.get()) + 12;
    return true;
}

Json Trailer(const section_table& table, std::int64_t leading, std::int64_t file_size)
{
    return Json{{"file_size", file_size},
                {"leading_offset", leading},
                {"description_offset", table.description_offset},
                {"description_size", table.description_size},
                {"archive_offset", table.archive_offset},
                {"archive_size", table.archive_size},
                {"localised_offset", table.localised_offset},
                {"localised_size", table.localised_size}};
}

Json Document(const package_document& document) { return Json{{"name", Utf8(document.name)}, {"text", Utf8(document.text)}}; }
Json Script(const package_script& script) { return Json{{"name", Utf8(script.name)}, {"content", script.content}}; }

Json Texts(const std::vector<wxString>& texts)
{
    Json list = Json::array();
    for (const wxString& text : texts) list.push_back(Utf8(text));
    return list;
}

// Wizard images are reported only by their use flag and PNG byte count, keyed by the image number
// as a string, without their data.
Json Description(const package_description& d)
{
    Json permissions = Json::array();
    for (const permission_entry& entry : d.permission_list())
        permissions.push_back(Json{{"path", Utf8(entry.path)}, {"mode", Utf8(entry.mode)}});
    Json images = Json::object();
    for (const auto& [number, image] : d.wizard_images())
        images[std::to_string(number)] = Json{{"use", image.use}, {"size", image.png.size()}};
    return Json{
        {"description_path", Utf8(d.description_path())},
        {"package_name", Utf8(d.package_name())},
        {"product_version", Utf8(d.product_version())},
        {"tarnwick_version", Utf8(d.tarnwick_version())},
        {"launch_page", Utf8(d.launch_page())},
        {"help_url", Utf8(d.help_url())},
        {"package_folder_name", Utf8(d.package_folder_name())},
        {"manufacturer_email", Utf8(d.manufacturer_email())},
        {"post_install_script", Utf8(d.post_install_script())},
        {"default_locale", Utf8(d.default_locale())},
        {"licence", Document(d.licence())},
        {"readme", Document(d.readme())},
        {"intro_file", Document(d.intro_file())},
        {"intro_file_external", d.intro_file_external()},
        {"ping_script", Script(d.ping_script())},
        {"encoded_test_script", Script(d.encoded_test_script())},
        {"setup_script", Script(d.setup_script())},
        {"untar_script", Script(d.untar_script())},
        {"package_id", d.package_id()},
        {"item_count", d.item_count()},
        {"byte_count", d.byte_count()},
        {"encoded_files", d.encoded_files()},
        {"all_binary", d.all_binary()},
        {"upload_as_archive", d.upload_as_archive()},
        {"post_install_interactive", d.post_install_interactive()},
        {"post_install_after_config", d.post_install_after_config()},
        {"enable_perms_warning", d.enable_perms_warning()},
        {"use_server_perms", d.use_server_perms()},
        {"one_pass_permissions", d.one_pass_permissions()},
        {"folder_name_changeable", d.folder_name_changeable()},
        {"offer_local_install", d.offer_local_install()},
        {"plain_wizard_image", d.plain_wizard_image()},
        {"client_relay", d.client_relay()},
        {"locales", Texts(d.locales())},
        {"permission_list", permissions},
        {"config_files", Texts(d.config_files())},
        {"config_file_digests", Texts(d.config_file_digests())},
        {"config_file_modes", Texts(d.config_file_modes())},
        {"wizard_images", images},
    };
}

Json Extras(const InspectLoadSteps& steps)
{
    // Catalog sizes and plug-in files come from what the load steps recorded, not from the
    // description's getters.
    Json catalogs = Json::array(), plugins = Json::array();
    for (const InspectedFile& catalog : steps.catalogs)
        catalogs.push_back(Json{{"locale", catalog.name}, {"size", catalog.size}});
    for (const InspectedPlugin& plugin : steps.plugins) {
        Json files = Json::array();
        for (const InspectedFile& file : plugin.files) files.push_back(Json{{"name", file.name}, {"size", file.size}});
        plugins.push_back(Json{{"folder", plugin.folder}, {"files", files}});
    }
    return Json{{"catalogs", catalogs}, {"plugins", plugins}};
}

const char* KindName(ArchiveKind kind)
{
    // Any kind other than tar-gzip and zip is reported as "unknown".
    return kind == ArchiveTarGzip ? "tar" : kind == ArchiveZip ? "zip" : "unknown";
}

// Every entry of section 2, walked the way the first pass of a local installation walks it.
Json Archive(const section_table& table)
{
    ArchiveKind kind = ArchiveUnknown;
    // kind starts as ArchiveUnknown and keeps whatever DetectArchiveKind leaves in it.
    DetectArchiveKind(table, kind);
    Json entries = Json::array();
    std::unique_ptr<archive> reader = OpenPackageArchive(table, kind);
    const bool opened = reader != nullptr;
    if (opened) {
        archive_entry entry;
        // Each entry's header is recorded and its data skipped; a failed skip ends the listing
        // with the entries gathered so far.
        while (reader->NextEntry(entry)) {
            entries.push_back(Json{{"name", entry.name},
                                   {"type_and_permissions", entry.type_and_permissions},
                                   {"permission_digits", entry.permission_digits},
                                   {"size", entry.size}});
            if (!reader->SkipEntry(entry)) break;
        }
        reader->CloseSection();
    }
    Json result{{"kind", KindName(kind)}, {"entries", entries}};
    if (reader && !opened) result["error"] = "the archive section cannot be opened";
    return result;
}

}  // namespace

bool Inspector::Inspect(const wxString& path, Json& out, wxString& error)
{
    section_table table;
    std::int64_t leading = 0, file_size = 0;
    // Both trailer reads must succeed; if either fails, the file is reported as having no valid
    // trailer.
    if (!ReadSectionTable(path, table) || !ReadLeadingOffset(path, leading, file_size)) {
        error = wxString::Format("%s is not an installation executable (no valid trailer)", path);
        return false;
    }
    ScratchFolder scratch;
    if (!scratch.Ok()) {
        error = "cannot create a temporary folder";
        return false;
    }
    wxString description_path;
    // The description is unpacked into the scratch folder and loaded from there, while the steps
    // object collects catalogs and plug-ins during Load.
    UnpackDescription(table, scratch.DriverFolder(), description_path);
    package_description description;
    InspectLoadSteps steps;
    description.Load(description_path, &steps);

    LocaleFolderList locales;
    // Whether the localised section could be read is reported as "readable" rather than failing
    // the inspection.
    const bool localised = ExtractLocalisedFiles(path, table.localised_offset, table.localised_size,
                                                 scratch.DriverFolder(), locales, nullptr);
    out = Json{{"file", Utf8(path)}, {"trailer", Trailer(table, leading, file_size)}};
    out["description"] = Description(description);
    // update merges the catalogs and plugins keys into the top level of the report, not under
    // description.
    out.update(Extras(steps));
    out["archive"] = Archive(table);
    out["localised_files"] = Json{{"readable", localised}, {"locales", Texts(locales.Names())}};
    return true;
}

}  // namespace pack
