/*
 * Factory functions that fill one ItemNode per value type. The parameter types of Byte and Short
 * bound number to the bits the writer keeps. Add marks the parent as having children and returns
 * the stored child so it can be nested further.
 */
#include "tools/pack/ItemNode.h"

#include <utility>

namespace pack {

namespace {

ItemNode Make(std::int32_t id, ValueType type, std::int32_t number)
{
    ItemNode item;
    item.id = id;
    item.type = type;
    item.number = number;
    return item;
}

}  // namespace

ItemNode ItemNode::None(std::int32_t id) { return Make(id, ValueType::None, 0); }
ItemNode ItemNode::Byte(std::int32_t id, std::int8_t value) { return Make(id, ValueType::Byte, value); }
ItemNode ItemNode::Short(std::int32_t id, std::int16_t value) { return Make(id, ValueType::Short, value); }
ItemNode ItemNode::Int(std::int32_t id, std::int32_t value) { return Make(id, ValueType::Int, value); }

ItemNode ItemNode::String(std::int32_t id, std::string text)
{
    ItemNode item = Make(id, ValueType::String, 0);
    item.bytes = std::move(text);
    return item;
}

ItemNode ItemNode::Blob(std::int32_t id, std::string data, BlobMethod method)
{
    ItemNode item = Make(id, ValueType::Blob, 0);
    item.bytes = std::move(data);
    item.method = method;
    return item;
}

ItemNode ItemNode::List(std::int32_t id)
{
    ItemNode item = Make(id, ValueType::None, 0);
    item.has_children = true;
    return item;
}

ItemNode& ItemNode::Add(ItemNode child)
{
    has_children = true;
    children.push_back(std::move(child));
    // The reference points into children and may be invalidated by the next Add on the same
    // parent.
    return children.back();
}

}  // namespace pack
