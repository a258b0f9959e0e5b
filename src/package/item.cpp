/*
 * Looks up an item's children by id with a linear search that stops at the first match. When
 * nothing matches, it falls back to shared static empties or, on request, an exception.
 */
#include "package/item.h"

#include <stdexcept>

const item& item::get_item(int32_t id, bool mustExist) const
{
    for (const item& child : children_) {
        if (child.id() == id) return child;
    }
    if (mustExist) throw std::runtime_error("get_item:: not found");
    return Empty();
}

const item_value& item::get_value(int32_t id, bool mustExist) const
{
    for (const item& child : children_) {
        if (child.id() == id) return child.value();
    }
    if (mustExist) throw std::runtime_error("get_value:: not found");
    return item_value::Empty();
}

const item& item::Empty()
{
    static const item empty;
    return empty;
}
