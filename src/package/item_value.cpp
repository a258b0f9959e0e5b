/*
 * Builds item_value variants through factory functions and reads them back. The readers check the
 * type tag and give 0 or empty text on a mismatch.
 */
#include "package/item_value.h"

#include <cstring>

item_value item_value::Number(item_value_type type, int32_t number)
{
    item_value v;
    v.type_ = type;
    v.number_ = number;
    return v;
}

item_value item_value::String(std::string bytes)
{
    item_value v;
    v.type_ = value_string;
    v.bytes_ = std::move(bytes);
    return v;
}

item_value item_value::Blob(const blob_reference& blob)
{
    item_value v;
    v.type_ = value_blob;
    v.blob_ = blob;
    return v;
}

int32_t item_value::number() const
{
    return (type_ == value_byte || type_ == value_short || type_ == value_int) ? number_ : 0;
}

std::string item_value::text() const
{
    if (type_ != value_string) return std::string();
    // Example: stored bytes "ab", NUL, "c" read back as "ab", while bytes() keeps all four.
    return std::string(bytes_.c_str());  // up to the first NUL byte
}

const item_value& item_value::Empty()
{
    static const item_value empty;
    return empty;
}
