#pragma once
// Builds small item files for the tests: strings, stored blobs and lists, in the format the
// package description is read from (data blocks, index, index position).
#include <cstdint>
#include <string>
#include <vector>

struct ItemNode {
    int32_t id = 0;
    int type = 0;  // 0 none, 4 string, 5 blob
    std::string bytes;
    std::vector<ItemNode> children;

    static ItemNode String(int32_t id, std::string text) { return {id, 4, std::move(text), {}}; }
    static ItemNode Blob(int32_t id, std::string data) { return {id, 5, std::move(data), {}}; }
    static ItemNode List(int32_t id, std::vector<ItemNode> children) { return {id, 0, {}, std::move(children)}; }
    ItemNode&& With(std::vector<ItemNode> more) &&
    {
        children = std::move(more);
        return std::move(*this);
    }
};

// The file's bytes for these top-level items.
std::string BuildItemFile(const std::vector<ItemNode>& items);
