/*
 * Writes test package files: a 100-byte stub and a trailer of four 32-bit values, each written
 * lowest byte first. The corrupt file's last value, 5000, lies past its own 116-byte end.
 */
#include "PackageFiles.h"

#include "support/support.h"

namespace guitest {

namespace {
std::string Trailer(int32_t leading, int32_t first, int32_t second, int32_t third)
{
    std::string bytes;
    for (int32_t value : {leading, first, second, third}) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}
}  // namespace

void WriteEmptyPackage(const std::string& path)
{
    const std::string stub(100, 'S');
    testsupport::WriteFile(path, stub + Trailer(100, 100, 100, 100));
}

void WriteCorruptPackage(const std::string& path)
{
    const std::string stub(100, 'S');
    testsupport::WriteFile(path, stub + Trailer(100, 100, 100, 5000));
}

}  // namespace guitest
