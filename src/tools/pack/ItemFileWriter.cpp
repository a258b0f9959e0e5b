/*
 * Serialises an ItemNode tree into the item file layout in one depth-first walk. Write feeds each
 * top-level item to a Layout. Layout appends each item's id, kind byte, optional child count and
 * value to an index buffer, and sends blob data to a separate heap buffer. Finish then emits the
 * heap, a reserved zero byte, the top-level count, the index and the index's start position. A
 * size that does not fit a signed 32-bit field stops the walk, and Write copies Layout's message
 * out.
 */
#include "tools/pack/ItemFileWriter.h"

#include <cstdint>
#include <limits>

#include "tools/pack/LittleEndian.h"
#include "tools/pack/ZlibDeflater.h"

namespace pack {

namespace {

// Bit 7 of the kind byte; bits 5-6 carry the blob method and bits 0-4 the value type.
constexpr std::uint8_t kHasChildren = 0x80;
constexpr int kMethodShift = 5;
// Offsets and lengths are written as signed 32-bit values, so none may pass 2147483647.
constexpr std::size_t kMaxOffset = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Builds the two halves in one depth-first pass: blob data goes to the heap as it is met, so
// every reference in the index already knows its offset.
class Layout {
public:
    bool AddItem(const ItemNode& item)
    {
        PutI32(index_, item.id);
        // Example: a Zlib blob with children gives 5 | (1 << 5) | 0x80 = 0xA5.
        std::uint8_t kind = static_cast<std::uint8_t>(item.type) & 0x1f;
        if (item.type == ValueType::Blob) kind |= static_cast<std::uint8_t>(item.method) << kMethodShift;
        // The flag set by List or Add, or actual children, sets bit 7, so an empty list still gets
        // a 16-bit count of 0.
        const bool with_children = item.has_children || !item.children.empty();
        if (with_children) kind |= kHasChildren;
        PutU8(index_, kind);
        if (with_children) {
            if (item.children.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
                return Fail(wxString::Format("item %d has more than 32767 children", item.id));
            PutI16(index_, static_cast<std::int16_t>(item.children.size()));
        }
        if (!AddValue(item)) return false;
        for (const ItemNode& child : item.children)
            if (!AddItem(child)) return false;
        return true;
    }

    bool Finish(std::size_t top_count, std::string& out)
    {
        // The 9 bytes are the reserved byte, the 4-byte count and the 4-byte trailing index
        // position; the check keeps index_position within int32.
        if (heap_.size() + index_.size() + 9 > kMaxOffset) return Fail("the description exceeds 2 GiB");
        out = std::move(heap_);
        // The heap starts the output at 0, so blob offsets recorded as heap_.size() are already
        // file positions, and the index begins right after the heap.
        const auto index_position = static_cast<std::int32_t>(out.size());
        PutU8(out, 0);
        PutI32(out, static_cast<std::int32_t>(top_count));
        out += index_;
        PutI32(out, index_position);
        return true;
    }

    const wxString& Error() const { return error_; }

private:
    bool AddValue(const ItemNode& item)
    {
        switch (item.type) {
            case ValueType::None: return true;
            // Byte and Short keep only the low 8 or 16 bits of number; Byte(-1) is written as
            // 0xFF.
            case ValueType::Byte: PutU8(index_, static_cast<std::uint8_t>(item.number)); return true;
            case ValueType::Short: PutI16(index_, static_cast<std::int16_t>(item.number)); return true;
            case ValueType::Int: PutI32(index_, item.number); return true;
            case ValueType::String:
                if (item.bytes.size() > kMaxOffset) return Fail("a string exceeds 2 GiB");
                // Strings live inline in the index: a 32-bit length, then the raw bytes with no
                // terminator.
                PutI32(index_, static_cast<std::int32_t>(item.bytes.size()));
                index_ += item.bytes;
                return true;
            case ValueType::Blob: return AddBlob(item);
        }
        return Fail(wxString::Format("item %d has an unknown value type", item.id));
    }

    bool AddBlob(const ItemNode& item)
    {
        std::string compressed;
        const std::string* stored = &item.bytes;
        if (item.method == BlobMethod::Zlib) {
            if (!ZlibDeflater::Compress(item.bytes, compressed))
                return Fail(wxString::Format("item %d: compression failed", item.id));
            stored = &compressed;
        }
        if (heap_.size() + stored->size() > kMaxOffset || item.bytes.size() > kMaxOffset)
            return Fail("the description's data exceeds 2 GiB");
        // Three fields per blob: heap offset, stored length, original length; with Stored both
        // lengths are equal.
        PutI32(index_, static_cast<std::int32_t>(heap_.size()));
        PutI32(index_, static_cast<std::int32_t>(stored->size()));
        PutI32(index_, static_cast<std::int32_t>(item.bytes.size()));
        heap_ += *stored;
        return true;
    }

    bool Fail(const wxString& text)
    {
        error_ = text;
        return false;
    }

    std::string heap_;
    std::string index_;
    wxString error_;
};

}  // namespace

bool ItemFileWriter::Write(const std::vector<ItemNode>& items, std::string& out, wxString& error)
{
    Layout layout;
    for (const ItemNode& item : items) {
        if (!layout.AddItem(item)) {
            error = layout.Error();
            return false;
        }
    }
    if (!layout.Finish(items.size(), out)) {
        error = layout.Error();
        return false;
    }
    return true;
}

}  // namespace pack
