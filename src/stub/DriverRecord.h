#pragma once
// The driver program carried inside the stub region of an installation executable, between the
// stub's own image and section 1. The trailer's leading offset (which the driver itself never
// reads) points at the record's header:
//
//   8 bytes  magic "TWKDRV1\0"
//   i32      stored size: bytes of the zlib stream (RFC 1950) that follows the header
//   i32      data size: bytes of the driver program after inflating
//   32 bytes SHA-256 of the driver program
//   ...      the zlib stream
//
// Written by tarnwick-pack, read by tarnwick-stub. Integers are little-endian like the trailer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "stub/Sha256.h"

namespace stub {

struct DriverRecord {
    static constexpr std::size_t kHeaderSize = 48;

    std::int32_t stored_size = 0;
    std::int32_t data_size = 0;
    Sha256::Digest sha256{};

    std::string EncodeHeader() const;
    // False when the bytes do not start with the magic or the sizes are negative.
    static bool DecodeHeader(const unsigned char* bytes, std::size_t size, DriverRecord& record);
};

}  // namespace stub
