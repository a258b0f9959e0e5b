/*
 * Writes and parses the 48-byte header of the carried driver record one byte at a time, so the
 * little-endian layout does not depend on the host's byte order.
 */
#include "stub/DriverRecord.h"

#include <cstring>

namespace stub {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'K', 'D', 'R', 'V', '1', '\0'};

void PutI32(std::string& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xff));
}

std::int32_t GetI32(const unsigned char* bytes)
{
    // bytes[3] is widened before the 24-bit shift so that a byte of 0x80 or more does not shift
    // into int's sign bit.
    const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::string DriverRecord::EncodeHeader() const
{
    std::string header(kMagic, sizeof kMagic);
    PutI32(header, stored_size);
    PutI32(header, data_size);
    header.append(reinterpret_cast<const char*>(sha256.data()), sha256.size());
    return header;
}

bool DriverRecord::DecodeHeader(const unsigned char* bytes, std::size_t size, DriverRecord& record)
{
    if (size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    record.stored_size = GetI32(bytes + 8);
    record.data_size = GetI32(bytes + 12);
    std::memcpy(record.sha256.data(), bytes + 16, record.sha256.size());
    // The fields are filled before the sign check, so record is overwritten even when false is
    // returned.
    return record.stored_size >= 0 && record.data_size >= 0;
}

}  // namespace stub
