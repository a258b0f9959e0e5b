/*
 * Serialises ItemNode trees into an item file. Blob bytes go to a heap at the front of the file,
 * and each item's header and string bytes go to an index after it. The file ends with the heap
 * size, which is where the index starts. Items are written depth-first, each directly followed by
 * its children.
 */
#include "ItemFileBuilder.h"

namespace {

void Put32(std::string& out, int32_t v)
{
    // Little-endian: for v = 0x01020304 the bytes appended are 04 03 02 01.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

void PutItem(std::string& heap, std::string& index, const ItemNode& node)
{
    Put32(index, node.id);
    // The high bit 0x80 marks an item with children, and a two-byte little-endian child count
    // follows.
    index += static_cast<char>(node.type | (node.children.empty() ? 0 : 0x80));
    if (!node.children.empty()) {
        index += static_cast<char>(node.children.size() & 0xFF);
        index += static_cast<char>((node.children.size() >> 8) & 0xFF);
    }
    if (node.type == 4) {
        Put32(index, static_cast<int32_t>(node.bytes.size()));
        index += node.bytes;
    } else if (node.type == 5) {
        // Offset in the heap, then the size twice: the data is kept as is, so both sizes are
        // equal.
        Put32(index, static_cast<int32_t>(heap.size()));
        Put32(index, static_cast<int32_t>(node.bytes.size()));
        Put32(index, static_cast<int32_t>(node.bytes.size()));
        heap += node.bytes;
    }
    for (const ItemNode& child : node.children) PutItem(heap, index, child);
}

}  // namespace

std::string BuildItemFile(const std::vector<ItemNode>& items)
{
    std::string heap, index;
    index += '\0';
    Put32(index, static_cast<int32_t>(items.size()));
    for (const ItemNode& node : items) PutItem(heap, index, node);
    std::string file = heap + index;
    Put32(file, static_cast<int32_t>(heap.size()));
    return file;
}
