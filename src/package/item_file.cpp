/*
 * Reads an item file. Open finds the index through the 4-byte little-endian position at the end of
 * the file, and IndexParser turns that index into an item tree through the bounds-checked
 * IndexCursor. ReadBlob later fetches one blob's block from the still-open file, either copying it
 * or inflating it with zlib. Parsing is all-or-nothing: any failed read or exceeded limit leaves
 * no items. Blob reads seek the shared FILE handle, so they work only between Open and Close.
 */
#include "package/item_file.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace {

// Limits that keep a damaged or hostile index from costing unbounded stack or memory. Real
// descriptions nest four levels deep and hold a few thousand items.
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxItems = 1000000;
// Deflate cannot expand data by more than about 1032 to 1, so a blob that claims more than that
// (plus some slack for tiny blobs) is not allocated.
constexpr int64_t kMaxExpansion = 1032;
// Example: a blob of 10 stored bytes may claim at most 10 * 1032 + 1024 = 11344 data bytes.
constexpr int64_t kExpansionSlack = 1024;

// Bounds-checked little-endian reading of the index; any read past the end marks it failed.
class IndexCursor {
public:
    IndexCursor(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool Failed() const { return failed_; }
    std::size_t Left() const { return size_ - pos_; }

    bool Bytes(std::size_t n, const unsigned char*& out)
    {
        // Once the cursor has failed, every later read fails too, so callers can chain reads and
        // check Failed once.
        if (failed_ || n > Left()) return Fail();
        out = data_ + pos_;
        pos_ += n;
        return true;
    }
    int32_t I32() { return static_cast<int32_t>(Unsigned(4)); }
    int16_t I16() { return static_cast<int16_t>(Unsigned(2)); }
    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    bool Fail()
    {
        failed_ = true;
        return false;
    }

private:
    uint32_t Unsigned(std::size_t n)
    {
        const unsigned char* p = nullptr;
        if (!Bytes(n, p)) return 0;
        uint32_t v = 0;
        // Builds the value from the last byte down, so the bytes 34 12 give 0x1234.
        for (std::size_t i = n; i-- > 0;) v = v << 8 | p[i];
        return v;
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class IndexParser {
public:
    IndexParser(const unsigned char* data, std::size_t size) : in_(data, size) {}

    bool Parse(std::vector<item>& items)
    {
        // Index layout: one reserved byte, a 32-bit count of top-level items, then the items depth
        // first, each followed directly by its children.
        in_.U8();  // reserved
        const int32_t count = in_.I32();
        // A negative count reads nothing, and a count larger than the data stops at the first
        // failed read.
        for (int32_t i = 0; i < count && !in_.Failed(); ++i) {
            ReadItem(items, 0);
        }
        return !in_.Failed();
    }

private:
    void ReadItem(std::vector<item>& siblings, int depth)
    {
        // The depth check allows levels 0 to 64. The total is counted before the check, so at most
        // kMaxItems items are accepted.
        if (depth > kMaxDepth || ++item_total_ > kMaxItems) {
            in_.Fail();
            return;
        }
        const int32_t id = in_.I32();
        // Kind byte: bit 7 marks a following 16-bit child count, bits 5 and 6 hold the blob
        // method, and bits 0 to 4 the value type. For example, 0xA5 is a blob with method 1 and
        // children.
        const uint8_t kind = in_.U8();
        int32_t children = 0;
        if (kind & 0x80) {
            children = in_.I16();
            if (children < 0) in_.Fail();
        }
        item_value value = ReadValue(kind);
        if (in_.Failed()) return;
        siblings.emplace_back(id, std::move(value));
        for (int32_t c = 0; c < children && !in_.Failed(); ++c) {
            // The vector may move while children are appended, so index it afresh each time.
            ReadItem(siblings.back().children(), depth + 1);
        }
    }

    item_value ReadValue(uint8_t kind)
    {
        switch (kind & 0x1F) {
            case value_byte: return item_value::Number(value_byte, static_cast<int8_t>(in_.U8()));
            case value_short: return item_value::Number(value_short, in_.I16());
            case value_int: return item_value::Number(value_int, in_.I32());
            case value_string: return ReadString();
            case value_blob: {
                blob_reference blob;
                blob.offset = in_.I32();
                blob.stored_size = in_.I32();
                blob.data_size = in_.I32();
                blob.method = (kind >> 5) & 0x03;
                return item_value::Blob(blob);
            }
            // Types 0 and 6 to 31 carry no payload, so nothing is consumed and the item gets an
            // empty value.
            default: return item_value();
        }
    }

    item_value ReadString()
    {
        const int32_t length = in_.I32();
        const unsigned char* bytes = nullptr;
        // Bytes also fails when the length exceeds the remaining data, so a claimed length never
        // reaches beyond the index buffer.
        if (length < 0 || !in_.Bytes(static_cast<std::size_t>(length), bytes)) {
            in_.Fail();
            return item_value();
        }
        return item_value::String(std::string(reinterpret_cast<const char*>(bytes), length));
    }

    IndexCursor in_;
    std::size_t item_total_ = 0;
};

}  // namespace

bool item_file::ParseIndex(const unsigned char* data, std::size_t size, std::vector<item>& items)
{
    items.clear();
    if (IndexParser(data, size).Parse(items)) return true;
    // Parsing may have appended items before it failed, so they are cleared again to keep the
    // all-or-nothing rule.
    items.clear();
    return false;
}

bool item_file::Open(const wxString& path)
{
    // Reopening drops the previous handle and items first, so a failed open leaves a closed reader
    // with no items.
    Close();
    root_.children().clear();
    path_ = path;
    file_ = std::fopen(path.fn_str(), "rb");
    if (!file_) return false;
    // From here on, every failure still answers true, with the file open and no items.
    if (std::fseek(file_, 0, SEEK_END) != 0) return true;
    file_size_ = std::ftell(file_);
    unsigned char tail[4];
    if (file_size_ < 4 || std::fseek(file_, static_cast<long>(file_size_ - 4), SEEK_SET) != 0 ||
        std::fread(tail, 1, 4, file_) != 4) {
        return true;  // no items
    }
    const int32_t indexPosition = static_cast<int32_t>(static_cast<uint32_t>(tail[0]) | tail[1] << 8 |
                                                       tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24);
    // The position must point inside the file. The index buffer then runs to the end of the file,
    // including the four position bytes, which the parser leaves unread.
    if (indexPosition < 0 || indexPosition >= file_size_) return true;
    std::vector<unsigned char> index(static_cast<std::size_t>(file_size_ - indexPosition));
    if (std::fseek(file_, indexPosition, SEEK_SET) != 0 ||
        std::fread(index.data(), 1, index.size(), file_) != index.size()) {
        return true;
    }
    ParseIndex(index.data(), index.size(), root_.children());
    return true;
}

void item_file::Close()
{
    // Items stay in root_, so lookups keep working after Close; only ReadBlob then returns
    // nothing.
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

const item& item_file::get_item(int32_t id, bool mustExist) const { return root_.get_item(id, mustExist); }

const item_value& item_file::get_value(int32_t id, bool mustExist) const
{
    return root_.get_value(id, mustExist);
}

std::optional<std::string> item_file::Blob(const item& it) const
{
    const blob_reference* blob = it.blob();
    if (!blob) return std::nullopt;
    return ReadBlob(*blob);
}

namespace {

// Inflates stored bytes of in into out (its size is the blob's data size) with 256-byte input
// steps. Output beyond the data size is dropped; a damaged stream leaves zeros after what
// could be inflated.
void InflateBlob(std::FILE* in, int32_t stored, std::string& out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return;
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    unsigned char input[256];
    int ret = Z_OK;
    // Z_BUF_ERROR only means no progress was made with this input, so the loop keeps feeding.
    // Z_STREAM_END or any other error ends it.
    while (stored > 0 && zs.avail_out > 0 && (ret == Z_OK || ret == Z_BUF_ERROR)) {
        const std::size_t got = std::fread(input, 1, std::min<std::size_t>(sizeof input, stored), in);
        if (got == 0) break;
        stored -= static_cast<int32_t>(got);
        zs.next_in = input;
        zs.avail_in = static_cast<uInt>(got);
        do {
            // Drains the 256-byte step until it is consumed, the output is full or inflate stops
            // returning Z_OK.
            ret = inflate(&zs, Z_PARTIAL_FLUSH);
        } while (ret == Z_OK && zs.avail_in > 0 && zs.avail_out > 0);
    }
    inflateEnd(&zs);
}

}  // namespace

std::optional<std::string> item_file::ReadBlob(const blob_reference& blob) const
{
    if (!file_ || blob.data_size <= 0) return std::nullopt;
    const int64_t offset = blob.offset, stored = blob.stored_size, data = blob.data_size;
    // The sizes are widened to 64 bits first, so offset plus stored size cannot overflow before
    // the bounds check.
    if (offset < 0 || stored < 0 || offset + stored > file_size_) return std::nullopt;
    if (data > stored * kMaxExpansion + kExpansionSlack) return std::nullopt;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return std::nullopt;

    // data is at least 1 here, so &out[0] below addresses real storage, and any bytes that are not
    // filled stay zero.
    std::string out(static_cast<std::size_t>(data), '\0');
    if (blob.method == 0) {
        // A stored size above the data size reads only what fits the buffer.
        const std::size_t want = static_cast<std::size_t>(std::min(stored, data));
        // A stored size below the data size leaves the tail of out zero-filled.
        if (std::fread(&out[0], 1, want, file_) != want) return std::nullopt;
    } else if (blob.method == 1) {
        InflateBlob(file_, blob.stored_size, out);
    }
    // Any other method returns the zero-filled buffer unchanged.
    return out;
}
