/*
 * Checks an installation executable's structure from its end without inflating or hashing
 * anything. It reads the trailer's four offsets, checks their order, and samples the first bytes
 * at each section start. Any failed read counts as damage, just like a wrong value.
 */
#include "stub/InstallationFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "stub/DriverRecord.h"

namespace stub {

namespace {

constexpr long kTrailerSize = 16;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::int32_t GetI32(const unsigned char* bytes)
{
    const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(bits);
}

bool ReadAt(std::FILE* file, long offset, unsigned char* bytes, std::size_t size)
{
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(bytes, 1, size, file) == size;
}

// The layout of a sound file, checked from its end.
bool SoundLayout(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    unsigned char trailer[kTrailerSize];
    if (size < kTrailerSize || !ReadAt(file, size - kTrailerSize, trailer, sizeof trailer)) return false;
    // The offsets must rise: description 4000, archive 6000 and localised 10000 in a 10016-byte
    // file pass, and archive equal to localised means an empty archive.
    const std::int64_t leading = GetI32(trailer), description = GetI32(trailer + 4),
                       archive = GetI32(trailer + 8), localised = GetI32(trailer + 12);
    // The stub's own program comes first, the description is never empty.
    if (description <= 0 || description >= archive || archive > localised || localised > size - kTrailerSize)
        return false;
    // A leading offset of zero means no carried driver; any other value must name a full header,
    // starting with its magic, that ends before the description.
    if (leading != 0) {
        unsigned char header[DriverRecord::kHeaderSize];
        DriverRecord record;
        if (leading < 0 || leading + static_cast<std::int64_t>(sizeof header) > description ||
            !ReadAt(file, static_cast<long>(leading), header, sizeof header) ||
            !DriverRecord::DecodeHeader(header, sizeof header, record))
            return false;
    }
    unsigned char start[2];
    if (!ReadAt(file, static_cast<long>(description), start, 2)) return false;
    // By RFC 1950, the low four bits of the first byte give method 8 (deflate), and the two bytes
    // read as a big-endian number are a multiple of 31: 0x78 0x9C is 30876, which is 31 × 996.
    if ((start[0] & 0x0f) != 8 || ((start[0] << 8) | start[1]) % 31 != 0) return false;  // a zlib header
    // Only a non-empty archive is sampled, for the gzip bytes 0x1f 0x8b or the zip "PK".
    if (archive < localised) {
        if (!ReadAt(file, static_cast<long>(archive), start, 2)) return false;
        const bool gzip = start[0] == 0x1f && start[1] == 0x8b;
        const bool zip = start[0] == 'P' && start[1] == 'K';
        if (!gzip && !zip) return false;
    }
    return true;
}

}  // namespace

bool InstallationFile::Check(const std::string& path, std::string& error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot read the installation executable " + path + ": " + std::strerror(errno);
        return false;
    }
    if (SoundLayout(file.get())) return true;
    error = "the installation executable " + path +
            " is damaged or incomplete (was its download cut short?); please obtain a new copy of it";
    return false;
}

}  // namespace stub
