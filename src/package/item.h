#pragma once
// One item of an item file: its id, one value and its children in file order. A list is an
// item whose children have the ids 0, 1, 2, ...; a pair has the children 1 (a blob: the
// content) and 2 (a string: the name).
#include "package/item_value.h"

#include <cstdint>
#include <vector>

class item {
public:
    item() = default;
    item(int32_t id, item_value value) : id_(id), value_(std::move(value)) {}

    int32_t id() const { return id_; }
    const item_value& value() const { return value_; }
    const std::vector<item>& children() const { return children_; }
    std::vector<item>& children() { return children_; }

    // The first child with this id. When there is none: the static empty item, or, with
    // mustExist set, an exception (std::runtime_error "get_item:: not found").
    const item& get_item(int32_t id, bool mustExist = false) const;
    // The value of the first child with this id; the static empty value or, with mustExist set,
    // std::runtime_error "get_value:: not found".
    const item_value& get_value(int32_t id, bool mustExist = false) const;

    // Convenience readers of the item's own value and children.
    int32_t number() const { return value_.number(); }
    std::string text() const { return value_.text(); }
    const blob_reference* blob() const { return value_.blob(); }
    int child_count() const { return static_cast<int>(children_.size()); }

    // The item returned by lookups that find nothing: no value, no children.
    static const item& Empty();

private:
    int32_t id_ = 0;
    item_value value_;
    std::vector<item> children_;
};
