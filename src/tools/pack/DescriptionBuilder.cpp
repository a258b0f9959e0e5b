/*
 * Builds the item list of a package description from a manifest and facts about the archive. Build
 * runs one Builder over the output vector and calls its steps in a fixed order, each appending
 * items, so the order of the calls is the order of the items. Keys are looked up from the shared
 * field tables, so present keys come out in table order and keys absent from the tables are never
 * written. Document, script, catalog and plug-in blobs all use the one method chosen from
 * compress_blobs.
 */
#include "tools/pack/DescriptionBuilder.h"

#include "tools/pack/DescriptionFields.h"

namespace pack {

namespace {

std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Holds references to the manifest and to the caller's vector, so it is used only inside Build
// while both are alive.
class Builder {
public:
    Builder(const Manifest& manifest, std::vector<ItemNode>& items)
        : manifest_(manifest), items_(items),
          method_(manifest.compress_blobs ? BlobMethod::Zlib : BlobMethod::Stored)
    {
    }

    void Strings()
    {
        for (const DescriptionField& field : kStringFields) {
            auto found = manifest_.strings.find(field.key);
            if (found != manifest_.strings.end()) items_.push_back(ItemNode::String(field.item, Utf8(found->second)));
        }
    }

    // Flags are bytes: the reader takes any number type and treats non-zero as true.
    void Flags()
    {
        for (const DescriptionField& field : kFlagFields) {
            auto found = manifest_.flags.find(field.key);
            if (found != manifest_.flags.end()) items_.push_back(ItemNode::Byte(field.item, found->second ? 1 : 0));
        }
    }

    // Written unconditionally, so these three items exist even for an empty manifest; the two
    // counts come from the archive, not the manifest.
    void Numbers(const ArchiveFacts& facts)
    {
        items_.push_back(ItemNode::Int(kPackageIdItem, manifest_.package_id));
        items_.push_back(ItemNode::Int(kItemCountItem, facts.entry_count));
        items_.push_back(ItemNode::Int(kByteCountItem, facts.byte_count));
    }

    // Each present document gives two items: the name as a string under name_item and the content
    // as a blob under text_item. For example, licence puts its name under 1081 and its text under
    // 1002.
    void Documents()
    {
        for (const DocumentField& field : kDocumentFields) {
            auto found = manifest_.documents.find(field.key);
            if (found == manifest_.documents.end()) continue;
            items_.push_back(ItemNode::String(field.name_item, Utf8(found->second.name)));
            items_.push_back(ItemNode::Blob(field.text_item, found->second.content, method_));
        }
    }

    void Scripts()
    {
        for (const DescriptionField& field : kScriptFields) {
            auto found = manifest_.scripts.find(field.key);
            if (found == manifest_.scripts.end()) continue;
            items_.push_back(Pair(field.item, found->second.content, Utf8(found->second.name)));
        }
    }

    // The list is always written, empty when there are no catalogs. Each child's id is its
    // position (0, 1, 2 and so on) and holds the catalog data as blob 1 and the locale as string
    // 2.
    void Catalogs()
    {
        ItemNode list = ItemNode::List(kCatalogsItem);
        std::int32_t index = 0;
        for (const CatalogSpec& catalog : manifest_.catalogs)
            list.Add(Pair(index++, catalog.mo, Utf8(catalog.locale)));
        items_.push_back(list);
    }

    // Child i: child 1 the folder name, child 2 the list of files, each a blob whose child 0 is
    // the file name.
    void Plugins()
    {
        ItemNode list = ItemNode::List(kPluginsItem);
        std::int32_t index = 0;
        for (const PluginSpec& plugin : manifest_.plugins) {
            ItemNode& entry = list.Add(ItemNode::None(index++));
            entry.Add(ItemNode::String(1, Utf8(plugin.folder)));
            ItemNode& files = entry.Add(ItemNode::List(2));
            std::int32_t file_index = 0;
            // Add returns the child it added, so the chained Add puts the file name as child 0
            // inside the file's blob rather than beside it in the list.
            for (const NamedText& file : plugin.files)
                files.Add(ItemNode::Blob(file_index++, file.content, method_)).Add(ItemNode::String(0, Utf8(file.name)));
        }
        items_.push_back(list);
    }

    // Paths and modes go into two lists whose children share ids, so path i pairs with mode i.
    void PermissionList()
    {
        std::vector<std::string> paths, modes;
        for (const PathMode& entry : manifest_.permission_list) {
            paths.push_back(Utf8(entry.path));
            modes.push_back(Utf8(entry.mode));
        }
        items_.push_back(StringList(kPermissionPathsItem, paths));
        items_.push_back(StringList(kPermissionModesItem, modes));
    }

    // The three lists are aligned by index, so facts.config_digests must follow the order of
    // manifest_.config_files for digest i to belong to file i.
    void ConfigFiles(const ArchiveFacts& facts)
    {
        std::vector<std::string> paths, modes;
        for (const PathMode& entry : manifest_.config_files) {
            paths.push_back(Utf8(entry.path));
            modes.push_back(Utf8(entry.mode));
        }
        items_.push_back(StringList(kConfigFilesItem, paths));
        items_.push_back(StringList(kConfigDigestsItem, facts.config_digests));
        items_.push_back(StringList(kConfigModesItem, modes));
    }

    // Child n: child 1 the PNG data, child 2 the use flag.
    void WizardImages()
    {
        // Unlike catalogs and plug-ins, no list item is written at all when there are no images;
        // child ids are the manifest's image numbers, not positions.
        if (manifest_.wizard_images.empty()) return;
        ItemNode map = ItemNode::List(kWizardImagesItem);
        for (const auto& [number, image] : manifest_.wizard_images) {
            ItemNode& entry = map.Add(ItemNode::None(number));
            entry.Add(ItemNode::Blob(1, image.png, BlobMethod::Stored));  // PNG is compressed already
            entry.Add(ItemNode::Byte(2, image.use ? 1 : 0));
        }
        items_.push_back(map);
    }

private:
    // A pair: child 1 a blob with the content, child 2 a string with the name.
    ItemNode Pair(std::int32_t id, const std::string& content, const std::string& name) const
    {
        ItemNode pair = ItemNode::None(id);
        pair.Add(ItemNode::Blob(1, content, method_));
        pair.Add(ItemNode::String(2, name));
        return pair;
    }

    static ItemNode StringList(std::int32_t id, const std::vector<std::string>& texts)
    {
        ItemNode list = ItemNode::List(id);
        std::int32_t index = 0;
        for (const std::string& text : texts) list.Add(ItemNode::String(index++, text));
        return list;
    }

    const Manifest& manifest_;
    std::vector<ItemNode>& items_;
    BlobMethod method_;
};

}  // namespace

std::vector<ItemNode> DescriptionBuilder::Build(const Manifest& manifest, const ArchiveFacts& facts)
{
    std::vector<ItemNode> items;
    Builder builder(manifest, items);
    builder.Strings();
    builder.Flags();
    builder.Numbers(facts);
    builder.Documents();
    builder.Scripts();
    builder.Catalogs();
    builder.Plugins();
    builder.PermissionList();
    builder.ConfigFiles(facts);
    builder.WizardImages();
    return items;
}

}  // namespace pack
