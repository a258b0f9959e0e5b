#pragma once
// The value of one item of an item file: a tagged variant of the five value types. A string
// owns its bytes; a blob holds only the reference to its data block, which item_file::ReadBlob
// reads while the file is open.
#include <cstdint>
#include <string>

enum item_value_type : int {
    value_none = 0,  // also every type from 6 to 31
    value_byte = 1,
    value_short = 2,
    value_int = 3,
    value_string = 4,
    value_blob = 5,
};

// Where a blob's data block lies in the item file and how it is stored.
struct blob_reference {
    int32_t offset = 0;
    int32_t stored_size = 0;  // bytes at offset
    int32_t data_size = 0;    // bytes after decompression
    int method = 0;           // 0 stored, 1 zlib stream, 2 and 3 unused
};

class item_value {
public:
    item_value() = default;
    static item_value Number(item_value_type type, int32_t number);
    static item_value String(std::string bytes);
    static item_value Blob(const blob_reference& blob);

    item_value_type type() const { return type_; }
    // Types 1 to 3; 0 for any other type.
    int32_t number() const;
    // Type 4 up to its first NUL byte; empty for any other type.
    std::string text() const;
    // Type 4 whole, with any NUL bytes.
    const std::string& bytes() const { return bytes_; }
    // Type 5, else null.
    const blob_reference* blob() const { return type_ == value_blob ? &blob_ : nullptr; }

    // The value returned by lookups that find nothing (type 0).
    static const item_value& Empty();

private:
    item_value_type type_ = value_none;
    int32_t number_ = 0;
    std::string bytes_;
    blob_reference blob_;
};
