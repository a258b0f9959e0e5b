/*
 * Extracts the driver carried in an installation executable and returns the path of a runnable
 * copy. Unpack opens the file, and FindRecord locates and parses the record through the trailer.
 * MakeDriverFolder then prepares a digest-named folder, and an existing copy whose SHA-256 matches
 * is reused. Otherwise WriteDriver inflates the stream through InflateInto into a temporary file
 * and renames it into place. Absent and Failed stay distinct all the way up, so the caller can
 * fall back only when there is no record.
 */
#include "stub/EmbeddedDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "stub/DriverRecord.h"
#include "stub/Sha256.h"

namespace stub {

namespace {

constexpr int kTrailerSize = 16;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::int32_t GetI32(const unsigned char* bytes)
{
    const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(bits);
}

// Finds the record through the trailer's leading offset; it must end before section 1.
EmbeddedDriver::Result FindRecord(std::FILE* file, DriverRecord& record, long& data_offset)
{
    unsigned char trailer[kTrailerSize];
    if (std::fseek(file, 0, SEEK_END) != 0) return EmbeddedDriver::Result::Failed;
    const long size = std::ftell(file);
    if (size < kTrailerSize || std::fseek(file, size - kTrailerSize, SEEK_SET) != 0 ||
        std::fread(trailer, 1, sizeof trailer, file) != sizeof trailer)
        return EmbeddedDriver::Result::Failed;
    const std::int64_t leading = GetI32(trailer);
    const std::int64_t description = GetI32(trailer + 4);
    unsigned char header[DriverRecord::kHeaderSize];
    // Absent, not Failed: a leading offset of zero or less, or a header that would reach past
    // section 1, means no record is there. With leading 1000 and description 5000 the header spans
    // 1000 to 1048.
    if (leading <= 0 || leading + static_cast<std::int64_t>(sizeof header) > description || description > size)
        return EmbeddedDriver::Result::Absent;
    if (std::fseek(file, static_cast<long>(leading), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file) != sizeof header ||
        !DriverRecord::DecodeHeader(header, sizeof header, record))
        return EmbeddedDriver::Result::Absent;
    data_offset = static_cast<long>(leading) + static_cast<long>(sizeof header);
    // Once the magic has matched, a stream overrunning section 1 counts as damage: with data at
    // 1048 and description 5000, stored_size may be at most 3952.
    if (data_offset + record.stored_size > description) return EmbeddedDriver::Result::Failed;
    return EmbeddedDriver::Result::Ready;
}

bool MakePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the chain of folders below the per-user data folder; the last one must be ours and
// closed to others, since a program is run from it.
bool MakeDriverFolder(const std::string& folder)
{
    // The search starts at index 1 so a leading "/" never yields an empty path; "/a/b/c" creates
    // "/a" and "/a/b" here and "/a/b/c" on the next line.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        if (!MakePrivateFolder(folder.substr(0, slash))) return false;
    if (!MakePrivateFolder(folder)) return false;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || st.st_uid != getuid()) return false;
    // Folders that already existed keep their old mode through mkdir, so group or other bits on
    // the last one are cleared here.
    return (st.st_mode & 077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

// Inflates the stored zlib stream into fd while hashing it; true when exactly data_size bytes
// came out and the digest matches.
bool InflateInto(std::FILE* in, const DriverRecord& record, int fd)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    Sha256 sha;
    std::int64_t left = record.stored_size, produced = 0;
    unsigned char input[16384], output[65536];
    int rc = Z_OK;
    while (rc == Z_OK && left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof input));
        if (std::fread(input, 1, want, in) != want) break;
        left -= static_cast<std::int64_t>(want);
        stream.next_in = input;
        stream.avail_in = static_cast<uInt>(want);
        do {
            stream.next_out = output;
            stream.avail_out = sizeof output;
            rc = inflate(&stream, Z_NO_FLUSH);
            const std::size_t got = sizeof output - stream.avail_out;
            produced += static_cast<std::int64_t>(got);
            // Checked on every output chunk, so inflating stops as soon as the output passes
            // data_size.
            if (produced > record.data_size || write(fd, output, got) != static_cast<ssize_t>(got)) rc = Z_DATA_ERROR;
            sha.Update(output, got);
        } while (rc == Z_OK && stream.avail_out == 0);
    }
    inflateEnd(&stream);
    // A stream that ends early (left reaches zero before Z_STREAM_END) gives false, and so does a
    // size or digest mismatch.
    return rc == Z_STREAM_END && produced == record.data_size && sha.Finish() == record.sha256;
}

bool WriteDriver(std::FILE* in, const DriverRecord& record, const std::string& target, std::string& error)
{
    std::string temp = target + ".XXXXXX";
    // O_CLOEXEC keeps the descriptor out of programs started later; the temporary name sits in the
    // target's folder, so the rename stays on one filesystem.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write the driver into " + target + ": " + std::strerror(errno);
        return false;
    }
    // fsync comes before the rename so the contents are on disk before the file can be found under
    // its final name.
    const bool written = InflateInto(in, record, fd) && fchmod(fd, 0700) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        error = written ? "cannot put the driver in place at " + target
                        : "the driver carried in this installer is damaged";
        return false;
    }
    return true;
}

}  // namespace

std::string EmbeddedDriver::DriverRoot()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is ignored and the home-based default is used instead; without HOME
    // that default falls under /tmp.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/tarnwick/driver";
}

EmbeddedDriver::Result EmbeddedDriver::Unpack(const std::string& installation, std::string& driver, std::string& error)
{
    File file(std::fopen(installation.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + installation + ": " + std::strerror(errno);
        return Result::Failed;
    }
    DriverRecord record;
    long data_offset = 0;
    const Result found = FindRecord(file.get(), record, data_offset);
    if (found != Result::Ready) {
        if (found == Result::Failed) error = "the driver carried in " + installation + " is damaged";
        return found;
    }
    // Sixteen hex digits of the digest name the folder, so packages carrying the same driver bytes
    // share one copy.
    const std::string folder = DriverRoot() + "/" + Sha256::Hex(record.sha256).substr(0, 16);
    driver = folder + "/tarnwick-driver";
    if (!MakeDriverFolder(folder)) {
        error = "cannot create the private folder " + folder;
        return Result::Failed;
    }
    // A copy from an earlier run is reused when it is still the same program.
    Sha256::Digest existing{};
    struct stat st {};
    // lstat with S_ISREG passes over a symbolic link at the driver's path, and chmod restores 0700
    // on a reused copy.
    if (lstat(driver.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Sha256::OfFile(driver, existing) &&
        existing == record.sha256 && chmod(driver.c_str(), 0700) == 0)
        return Result::Ready;
    if (std::fseek(file.get(), data_offset, SEEK_SET) != 0 || !WriteDriver(file.get(), record, driver, error))
        return Result::Failed;
    return Result::Ready;
}

}  // namespace stub
