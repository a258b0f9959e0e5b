/*
 * Parses the package manifest JSON into a Manifest and loads every file it names into memory. Load
 * parses the whole document with comments allowed, then hands each top-level key to ReadKey.
 * ReadKey dispatches the key to a field table or a dedicated reader. Reader holds the manifest
 * folder and the search folders for resolving file names, and checks each value's JSON type. Every
 * fault calls Fail, which throws ManifestError; Load catches it, or any json exception, and turns
 * it into one message prefixed with the manifest path, so the first fault ends loading.
 */
#include "tools/pack/Manifest.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>
#include <wx/filename.h>

#include "tools/pack/DescriptionFields.h"

namespace pack {

namespace {

using nlohmann::json;

// Thrown inside Load only and turned into its error text there.
struct ManifestError {
    wxString text;
};

// Never returns, so callers such as Locate need no value after calling it.
[[noreturn]] void Fail(const wxString& text) { throw ManifestError{text}; }

class Reader {
public:
    Reader(wxString folder, const std::vector<wxString>& search_dirs) : folder_(std::move(folder)), search_(search_dirs) {}

    wxString String(const json& value, const std::string& key)
    {
        if (!value.is_string()) Fail(wxString::Format("%s must be a string", key));
        return wxString::FromUTF8(value.get<std::string>());
    }

    bool Flag(const json& value, const std::string& key)
    {
        if (!value.is_boolean()) Fail(wxString::Format("%s must be true or false", key));
        return value.get<bool>();
    }

    const json& Object(const json& value, const std::string& key)
    {
        if (!value.is_object()) Fail(wxString::Format("%s must be an object", key));
        return value;
    }

    const json& Array(const json& value, const std::string& key)
    {
        if (!value.is_array()) Fail(wxString::Format("%s must be an array", key));
        return value;
    }

    // Every key of object must appear in allowed; the first other key fails, so a misspelled key
    // is reported instead of being ignored.
    void OnlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> allowed)
    {
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* name : allowed) known = known || key == name;
            if (!known) Fail(wxString::Format("%s: unknown key \"%s\"", where, key));
        }
    }

    // Octal permission digits: 1 to 4 of them, as chmod takes them.
    wxString Mode(const json& value, const std::string& key)
    {
        const wxString mode = String(value, key);
        // Accepts "644" and "0755"; rejects "", "8" and "10000".
        if (mode.empty() || mode.length() > 4 || mode.find_first_not_of("01234567") != wxString::npos)
            Fail(wxString::Format("%s must be octal permission digits such as \"644\"", key));
        return mode;
    }

    // A file named by the manifest: beside the manifest first, then in the search folders.
    wxString Locate(const wxString& relative, const std::string& key)
    {
        // Absolute paths are used as given, without the search folders. Relative ones are tried
        // against the manifest folder and then each search folder in order, and the first existing
        // file wins.
        if (wxFileName(relative).IsAbsolute()) {
            if (wxFileName::FileExists(relative)) return relative;
        } else {
            std::vector<wxString> roots{folder_};
            roots.insert(roots.end(), search_.begin(), search_.end());
            for (const wxString& root : roots) {
                wxFileName candidate(relative);
                candidate.MakeAbsolute(root);
                if (candidate.FileExists()) return candidate.GetFullPath();
            }
        }
        Fail(wxString::Format("%s: file \"%s\" not found", key, relative));
    }

    wxString Folder(const json& value, const std::string& key)
    {
        // Resolved against the manifest folder only, never the search folders.
        wxFileName folder = wxFileName::DirName(String(value, key));
        folder.MakeAbsolute(folder_);
        if (!folder.DirExists()) Fail(wxString::Format("%s: folder \"%s\" not found", key, folder.GetFullPath()));
        return folder.GetPath();
    }

    std::string Contents(const wxString& path, const std::string& key)
    {
        std::ifstream in(path.utf8_string(), std::ios::binary);
        if (!in) Fail(wxString::Format("%s: cannot read \"%s\"", key, path));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // {"name": ..., "file": ...} or {"name": ..., "text": ...}; the name defaults to the file's.
    NamedText Named(const json& value, const std::string& key)
    {
        OnlyKeys(Object(value, key), key, {"name", "file", "text"});
        NamedText result;
        if (value.contains("file") && value.contains("text")) Fail(wxString::Format("%s: give file or text, not both", key));
        if (value.contains("file")) {
            const wxString path = Locate(String(value["file"], key + ".file"), key + ".file");
            result.content = Contents(path, key + ".file");
            result.name = wxFileName(path).GetFullName();
        }
        if (value.contains("text")) result.content = String(value["text"], key + ".text").utf8_string();
        // The name is read last, so an explicit name overrides the file's own. With text only and
        // no name it stays empty, and with neither file nor text the content is empty.
        if (value.contains("name")) result.name = String(value["name"], key + ".name");
        return result;
    }

private:
    wxString folder_;
    std::vector<wxString> search_;
};

// Builds message keys such as "plugins[2]".
std::string Indexed(const std::string& key, std::size_t index) { return key + "[" + std::to_string(index) + "]"; }

// Returns the table's own key pointer, so the maps are keyed by the table's spelling; nullptr when
// no entry matches.
template <typename Fields>
const char* FindKey(const Fields& fields, const std::string& key)
{
    for (const auto& field : fields)
        if (key == field.key) return field.key;
    return nullptr;
}

// Calls read(item, item_key) for each object of the array list, after checking that it holds
// only the allowed keys and every required one.
template <typename Read>
void EachObject(Reader& reader, const json& list, const std::string& key, std::initializer_list<const char*> allowed,
                std::initializer_list<const char*> required, Read read)
{
    // Array re-checks the list's type on each pass; a non-array fails on the first check.
    for (std::size_t i = 0; i < reader.Array(list, key).size(); ++i) {
        const std::string item_key = Indexed(key, i);
        const json& item = reader.Object(list[i], item_key);
        reader.OnlyKeys(item, item_key, allowed);
        // A missing required key fails with a message such as "catalogs[0] needs file".
        for (const char* name : required)
            if (!item.contains(name)) Fail(wxString::Format("%s needs %s", item_key, name));
        read(item, item_key);
    }
}

void ReadCatalogs(Reader& reader, const json& list, Manifest& manifest)
{
    EachObject(reader, list, "catalogs", {"locale", "file"}, {"locale", "file"}, [&](const json& item, const std::string& key) {
        CatalogSpec catalog;
        catalog.locale = reader.String(item["locale"], key + ".locale");
        catalog.mo = reader.Contents(reader.Locate(reader.String(item["file"], key + ".file"), key), key);
        manifest.catalogs.push_back(catalog);
    });
}

void ReadPlugins(Reader& reader, const json& list, Manifest& manifest)
{
    EachObject(reader, list, "plugins", {"folder", "files"}, {"folder", "files"}, [&](const json& item, const std::string& key) {
        PluginSpec plugin;
        plugin.folder = reader.String(item["folder"], key + ".folder");
        const json& files = reader.Array(item["files"], key + ".files");
        for (std::size_t j = 0; j < files.size(); ++j) {
            const std::string file_key = Indexed(key + ".files", j);
            const wxString path = reader.Locate(reader.String(files[j], file_key), file_key);
            // Each plugin file is stored under its base name with its whole contents.
            plugin.files.push_back({wxFileName(path).GetFullName(), reader.Contents(path, file_key)});
        }
        manifest.plugins.push_back(plugin);
    });
}

void ReadPathModes(Reader& reader, const json& list, const std::string& key, bool mode_required,
                   std::vector<PathMode>& out)
{
    EachObject(reader, list, key, {"path", "mode"}, {"path"}, [&](const json& item, const std::string& item_key) {
        // permission_list entries must give a mode; config_files entries may leave it empty.
        if (mode_required && !item.contains("mode")) Fail(item_key + " needs mode");
        PathMode entry;
        entry.path = reader.String(item["path"], item_key + ".path");
        if (item.contains("mode")) entry.mode = reader.Mode(item["mode"], item_key + ".mode");
        out.push_back(entry);
    });
}

void ReadWizardImages(Reader& reader, const json& map, Manifest& manifest)
{
    for (const auto& [number, value] : reader.Object(map, "wizard_images").items()) {
        const std::string key = "wizard_images." + number;
        // Only the keys "1" and "2" pass this check, so the std::stoi below only ever sees those
        // two.
        if (number != "1" && number != "2") Fail(key + ": pictures are numbered 1 (side) and 2 (header)");
        reader.OnlyKeys(reader.Object(value, key), key, {"file", "use"});
        if (!value.contains("file")) Fail(key + " needs file");
        WizardImageSpec image;
        image.png = reader.Contents(reader.Locate(reader.String(value["file"], key + ".file"), key), key);
        // use stays true when the key is absent.
        if (value.contains("use")) image.use = reader.Flag(value["use"], key + ".use");
        manifest.wizard_images[std::stoi(number)] = image;
    }
}

void ReadArchiveModes(Reader& reader, const json& map, Manifest& manifest)
{
    for (const auto& [name, value] : reader.Object(map, "archive_modes").items()) {
        const wxString mode = reader.Mode(value, "archive_modes." + name);
        // Parsed as base 8: "644" gives 420 and "755" gives 493.
        manifest.archive_modes[name] = static_cast<unsigned>(std::stoul(mode.ToStdString(), nullptr, 8));
    }
}

void ReadArchiveFormat(Reader& reader, const json& value, Manifest& manifest)
{
    const wxString format = reader.String(value, "archive");
    if (format == "tar") manifest.archive = ArchiveFormat::Tar;
    else if (format == "zip") manifest.archive = ArchiveFormat::Zip;
    else Fail("archive must be \"tar\" or \"zip\"");
}

void ReadPackageId(const json& value, Manifest& manifest)
{
    // The range is checked on the 64-bit value, so 3000000000 is rejected instead of wrapping.
    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
        Fail("package_id must be a whole number that fits 32 bits");
    manifest.package_id = static_cast<std::int32_t>(value.get<std::int64_t>());
}

void ReadKey(Reader& reader, const std::string& key, const json& value, Manifest& manifest)
{
    // The field tables are searched before the special keys below, so a table entry is matched
    // first.
    if (const char* name = FindKey(kStringFields, key)) manifest.strings[name] = reader.String(value, key);
    else if (const char* flag = FindKey(kFlagFields, key)) manifest.flags[flag] = reader.Flag(value, key);
    else if (const char* doc = FindKey(kDocumentFields, key)) manifest.documents[doc] = reader.Named(value, key);
    else if (const char* script = FindKey(kScriptFields, key)) manifest.scripts[script] = reader.Named(value, key);
    else if (key == "package_id") ReadPackageId(value, manifest);
    else if (key == "catalogs") ReadCatalogs(reader, value, manifest);
    else if (key == "plugins") ReadPlugins(reader, value, manifest);
    else if (key == "permission_list") ReadPathModes(reader, value, key, true, manifest.permission_list);
    else if (key == "config_files") ReadPathModes(reader, value, key, false, manifest.config_files);
    else if (key == "wizard_images") ReadWizardImages(reader, value, manifest);
    else if (key == "archive_modes") ReadArchiveModes(reader, value, manifest);
    else if (key == "archive") ReadArchiveFormat(reader, value, manifest);
    else if (key == "compress_blobs") manifest.compress_blobs = reader.Flag(value, key);
    else if (key == "application_folder") manifest.application_folder = reader.Folder(value, key);
    else if (key == "localised_files") manifest.localised_files = reader.Folder(value, key);
    else if (key.rfind("//", 0) == 0 || key == "$comment") return;  // room for the author's notes
    else Fail(wxString::Format("unknown key \"%s\"", key));
}

}  // namespace

bool Manifest::Load(const wxString& path, const std::vector<wxString>& search_dirs, wxString& error)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    if (!in) {
        error = wxString::Format("cannot read the manifest %s", path);
        return false;
    }
    try {
        // The arguments are no callback, exceptions on and comments ignored; a parse error throws
        // json::exception, which is caught below.
        const json root = json::parse(in, nullptr, true, /*ignore_comments=*/true);
        wxFileName location(path);
        // Made absolute so that relative file names resolve against the manifest's folder whatever
        // the working directory is later.
        location.MakeAbsolute();
        Reader reader(location.GetPath(), search_dirs);
        // The root must be an object; an array or a scalar fails here.
        reader.Object(root, "the manifest");
        // Set before the keys are read, so a value in the manifest overrides this default.
        flags["offer_local_install"] = true;  // a description without the item offers remote only
        // Keys are handled in document order. A fault stops at the first bad key, and fields
        // already set stay on this object.
        for (const auto& [key, value] : root.items()) ReadKey(reader, key, value, *this);
        return true;
    } catch (const ManifestError& failure) {
        error = wxString::Format("manifest %s: %s", path, failure.text);
    } catch (const json::exception& failure) {
        error = wxString::Format("manifest %s: %s", path, failure.what());
    }
    return false;
}

}  // namespace pack
