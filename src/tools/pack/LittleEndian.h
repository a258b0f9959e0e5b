#pragma once
// Appends integers to a byte buffer in the little-endian order that every file format of the
// installation executable uses (trailer, item file, zip headers).
#include <cstdint>
#include <string>

namespace pack {

inline void PutU8(std::string& out, std::uint8_t value) { out.push_back(static_cast<char>(value)); }

inline void PutU16(std::string& out, std::uint16_t value)
{
    PutU8(out, static_cast<std::uint8_t>(value));
    PutU8(out, static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, static_cast<std::uint16_t>(value));
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

inline void PutI16(std::string& out, std::int16_t value) { PutU16(out, static_cast<std::uint16_t>(value)); }
inline void PutI32(std::string& out, std::int32_t value) { PutU32(out, static_cast<std::uint32_t>(value)); }

}  // namespace pack
