#pragma once
// One item of a package description item file, as the packager builds it in memory before
// ItemFileWriter lays it out on disk. Called on the packager's only thread.
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Value types of the item file format (bits 0-4 of the kind byte).
enum class ValueType : std::uint8_t { None = 0, Byte = 1, Short = 2, Int = 3, String = 4, Blob = 5 };

// How a blob's data block is stored (bits 5-6 of the kind byte).
enum class BlobMethod : std::uint8_t { Stored = 0, Zlib = 1 };

struct ItemNode {
    std::int32_t id = 0;
    ValueType type = ValueType::None;
    std::int32_t number = 0;  // Byte, Short and Int values (range checked by the factories)
    std::string bytes;        // String text, or the blob's data before compression
    BlobMethod method = BlobMethod::Stored;
    std::vector<ItemNode> children;
    // Marks the item as having children (bit 7) even when it has none: an empty list is still
    // written as a list so that readers see a child count of 0.
    bool has_children = false;

    static ItemNode None(std::int32_t id);
    static ItemNode Byte(std::int32_t id, std::int8_t value);
    static ItemNode Short(std::int32_t id, std::int16_t value);
    static ItemNode Int(std::int32_t id, std::int32_t value);
    static ItemNode String(std::int32_t id, std::string text);
    static ItemNode Blob(std::int32_t id, std::string data, BlobMethod method);
    // A list: an item with no value whose children are numbered 0, 1, 2, ... by the caller.
    static ItemNode List(std::int32_t id);

    ItemNode& Add(ItemNode child);
};

}  // namespace pack
