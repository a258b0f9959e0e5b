/*
 * Writes the package formats byte by byte for the tests. It covers little-endian integers and
 * items with an optional child count. Item files put a heap of blobs before the index, and the
 * zlib and gzip streams come from deflate. Tar headers get computed checksums, and executables end
 * in a 16-byte trailer. AddBlob returns an item whose offset is the heap size at the time of the
 * call, so blobs must be added in the order their bytes should sit. Bytes then appends the index
 * and its position.
 */
#include "PackageBytes.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace packagebytes {

std::string I32(int32_t v)
{
    // Casting to unsigned keeps the shifts defined for negative values. Bytes go lowest first, so
    // 500 gives F4 01 00 00 and -1 gives four FF bytes.
    const auto u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

std::string I16(int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8)};
}

std::string Item(int32_t id, uint8_t kind, const std::string& value, const std::vector<std::string>& children)
{
    std::string out = I32(id);
    out += static_cast<char>(kind);
    // Only kinds with bit 7 set carry the 16-bit child count, written before the value.
    if (kind & 0x80) out += I16(static_cast<int16_t>(children.size()));
    out += value;
    for (const auto& c : children) out += c;
    return out;
}

std::string StringItem(int32_t id, const std::string& text, const std::vector<std::string>& children)
{
    // Bit 7 is set only when there are children. The value is a 4-byte length then the text, so ""
    // encodes as four zero bytes.
    return Item(id, 4 | (children.empty() ? 0 : 0x80), I32(static_cast<int32_t>(text.size())) + text, children);
}

std::string IntItem(int32_t id, int32_t number) { return Item(id, 3, I32(number)); }

std::string BlobItem(int32_t id, int32_t offset, int32_t stored, int32_t data, int method,
                     const std::vector<std::string>& children)
{
    // The low bits hold 5, the method goes to bit 5 and children set bit 7. Method 0 with children
    // gives 0x85, method 1 with children gives 0xA5.
    const uint8_t kind = static_cast<uint8_t>(5 | (method << 5) | (children.empty() ? 0 : 0x80));
    return Item(id, kind, I32(offset) + I32(stored) + I32(data), children);
}

std::string ItemFileBuilder::AddBlob(int32_t id, const std::string& data, int method,
                                     const std::vector<std::string>& children)
{
    // Any method other than 1 stores the data unchanged, while the item still records that method.
    const std::string stored = method == 1 ? Zlib(data) : data;
    const auto offset = static_cast<int32_t>(heap_.size());
    heap_ += stored;
    // The stored size counts heap bytes and the data size the original length. The two differ only
    // under zlib.
    return BlobItem(id, offset, static_cast<int32_t>(stored.size()), static_cast<int32_t>(data.size()), method,
                    children);
}

std::string ItemFileBuilder::Bytes() const
{
    std::string out = heap_;
    // The index begins where the heap ends. A 10-byte heap makes the file end in I32(10), and an
    // empty heap in I32(0).
    const auto index = static_cast<int32_t>(out.size());
    out += '\0';
    out += I32(static_cast<int32_t>(items_.size()));
    for (const auto& i : items_) out += i;
    return out + I32(index);
}

namespace {
std::string Deflate(const std::string& data, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib");
    // Sizing the output from deflateBound plus a margin lets a single Z_FINISH call finish the
    // stream. It is then cut to total_out.
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}
}  // namespace

// In zlib, windowBits 15 adds a zlib header and checksum. The value 31 used by Gzip (15 + 16) adds
// gzip wrapping instead.
std::string Zlib(const std::string& data) { return Deflate(data, 15); }
std::string Gzip(const std::string& data) { return Deflate(data, 31); }

std::string TarHeader(const std::string& name, char type, const std::string& sizeField, unsigned mode,
                      const std::string& prefix)
{
    std::string h(512, '\0');
    std::memcpy(&h[0], name.data(), std::min<size_t>(name.size(), 100));
    // Mode, uid and gid are seven octal digits and a NUL each. The mtime at 136 has eleven digits.
    std::snprintf(&h[100], 8, "%07o", mode);
    std::snprintf(&h[108], 8, "%07o", 0u);
    std::snprintf(&h[116], 8, "%07o", 0u);
    std::memcpy(&h[124], sizeField.data(), std::min<size_t>(sizeField.size(), 12));
    std::snprintf(&h[136], 12, "%011o", 0u);
    h[156] = type;
    std::memcpy(&h[257], "ustar\0" "00", 8);
    std::memcpy(&h[345], prefix.data(), std::min<size_t>(prefix.size(), 155));
    // The checksum is summed with its own field set to eight spaces. It is then written as six
    // octal digits, a NUL and a space.
    std::memset(&h[148], ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    std::snprintf(&h[148], 8, "%06o", sum);
    h[155] = ' ';
    return h;
}

std::string TarFile(const std::string& name, const std::string& data, unsigned mode)
{
    char size[12];
    // Eleven octal digits, so the header's 12-byte size field keeps a zero last byte.
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    std::string out = TarHeader(name, '0', std::string(size, 11), mode) + data;
    // Pads to whole 512-byte blocks, e.g. 10 data bytes give 512 + 512 = 1024 in all.
    out.resize((out.size() + 511) / 512 * 512, '\0');
    return out;
}

std::string TarEnd() { return std::string(1024, '\0'); }

std::string WithTrailer(const std::string& body, int32_t leading, int32_t first, int32_t second, int32_t third)
{
    return body + I32(leading) + I32(first) + I32(second) + I32(third);
}

std::string Executable(const std::string& stub, const std::string& description, const std::string& archive,
                       const std::string& localised)
{
    // The trailer holds 0, then where description, archive and localised start. A 4-byte stub and
    // a 5-byte description give 4, 9, then 9 plus the archive's size.
    const auto first = static_cast<int32_t>(stub.size());
    const auto second = static_cast<int32_t>(first + description.size());
    const auto third = static_cast<int32_t>(second + archive.size());
    return WithTrailer(stub + description + archive + localised, 0, first, second, third);
}

}  // namespace packagebytes
