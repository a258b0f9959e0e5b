/*
 * Writes a gzip-compressed ustar archive into a private temporary file. Open creates the file and
 * hands zlib a duplicate of its descriptor. AddFolder and AddFile each write a 512-byte header
 * through Header, and AddFile follows it with the data padded to a whole block. Writes go through
 * Write, which sets failed_ on the first short write, so every later call returns false. Close
 * appends the end blocks and closes the gzip stream, after which Section describes the finished
 * file; the destructor closes any stream still open and removes the file.
 */
#include "engine/remote/UpgradeArchive.h"

#include "package/entry_reader.h"
#include "platform/TempFiles.h"

#include <wx/file.h>
#include <wx/filename.h>

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ustar sizes: the header block, plus the name and prefix fields that together carry a name longer
// than the name field alone.
constexpr size_t kBlock = 512;
constexpr size_t kNameField = 100;
constexpr size_t kPrefixField = 155;

// Where a name is cut into prefix and name: the last "/" that leaves both within their fields;
// std::string::npos when it fits the name field alone, 0 when it cannot fit.
size_t SplitAt(const std::string& name)
{
    if (name.size() <= kNameField) return std::string::npos;
    // The search starts at size() - 2, so a folder's trailing "/" is never the cut, and at > 0
    // stops before an empty prefix. Example: 120 bytes with the last usable "/" at index 40 gives
    // a 40-byte prefix and a 79-byte name, so 40. The first "/" within the prefix limit decides:
    // any earlier one would only leave a longer name.
    for (size_t at = name.rfind('/', name.size() - 2); at != std::string::npos && at > 0; at = name.rfind('/', at - 1)) {
        if (at > kPrefixField) continue;
        return name.size() - at - 1 <= kNameField ? at : 0;
    }
    return 0;
}

// width - 1 octal digits with leading zeros, then a NUL.
void Octal(char* field, size_t width, unsigned long long value)
{
    field[width - 1] = '\0';
    // Fills from the right, three bits per digit: mode 0755 with width 8 gives "0000755" and then
    // the NUL.
    for (size_t at = width - 1; at-- > 0; value >>= 3) field[at] = static_cast<char>('0' + (value & 7));
}

}  // namespace

// Covers an archive that was never closed, and always drops the temporary file, so its data lives
// only as long as the object.
CUpgradeArchive::~CUpgradeArchive()
{
    if (gz_ != nullptr) gzclose(static_cast<gzFile>(gz_));
    if (!path_.empty()) wxRemoveFile(path_);
}

bool CUpgradeArchive::NameFits(const wxString& name)
{
    // Any nonzero split means the name fits: npos when it fits the name field alone, otherwise the
    // cut point.
    return SplitAt(name.utf8_string()) != 0;
}

bool CUpgradeArchive::Open()
{
    wxFile file;
    if (!platform::CreateUniqueFile(wxString(), "tw-upgrade-", ".tgz", &file, &path_)) return false;
    // The duplicate is needed because closing the wxFile closes its own descriptor; gzclose later
    // closes the duplicate. If dup fails, gz_ stays null while path_ is already set, so the
    // destructor still removes the file.
    const int descriptor = dup(file.fd());
    file.Close();
    gz_ = descriptor < 0 ? nullptr : gzdopen(descriptor, "wb6");
    return gz_ != nullptr;
}

bool CUpgradeArchive::Write(const void* bytes, unsigned length)
{
    if (failed_ || gz_ == nullptr) return false;
    // failed_ never resets, so one lost write spoils the whole archive and Close reports it.
    if (length > 0 && gzwrite(static_cast<gzFile>(gz_), bytes, length) != static_cast<int>(length)) failed_ = true;
    return !failed_;
}

bool CUpgradeArchive::Header(const std::string& name, char type, std::int64_t size, unsigned mode)
{
    const size_t split = SplitAt(name);
    // A NUL would end a header field early, and a name with no usable split cannot be stored.
    if (split == 0 || name.find('\0') != std::string::npos) return false;
    char block[kBlock] = {};
    if (split == std::string::npos) {
        std::memcpy(block, name.data(), name.size());
    } else {
        std::memcpy(block, name.data() + split + 1, name.size() - split - 1);
        // Standard ustar offsets: prefix at 345, mode at 100, owner ids at 108 and 116, size at
        // 124, mtime at 136, type at 156, and magic and version at 257 and 263.
        std::memcpy(block + 345, name.data(), split);
    }
    Octal(block + 100, 8, mode & 07777);
    Octal(block + 108, 8, 0);
    Octal(block + 116, 8, 0);
    Octal(block + 124, 12, static_cast<unsigned long long>(size));
    Octal(block + 136, 12, static_cast<unsigned long long>(wxDateTime::Now().GetTicks()));
    block[156] = type;
    std::memcpy(block + 257, "ustar", 6);
    std::memcpy(block + 263, "00", 2);
    // The checksum is summed with its own field as eight spaces, then stored as six digits and a
    // NUL, which leaves the eighth byte a space.
    std::memset(block + 148, ' ', 8);
    unsigned sum = 0;
    for (const unsigned char byte : block) sum += byte;
    Octal(block + 148, 7, sum);
    return Write(block, kBlock);
}

bool CUpgradeArchive::AddFolder(const wxString& name)
{
    return Header(name.utf8_string(), '5', 0, 0755);
}

bool CUpgradeArchive::AddFile(const wxString& name, entry_reader& data, std::int64_t size, unsigned mode)
{
    if (!Header(name.utf8_string(), '0', size, mode)) return false;
    std::vector<char> buffer(1 << 16);
    std::int64_t left = size;
    while (left > 0) {
        const size_t got = data.Read(buffer.data(), static_cast<size_t>(std::min<std::int64_t>(left, buffer.size())));
        // A zero read means the data ended before size bytes; that also marks the archive failed.
        if (got == 0 || !Write(buffer.data(), static_cast<unsigned>(got))) return failed_ = true, false;
        left -= static_cast<std::int64_t>(got);
    }
    static const char kZeros[kBlock] = {};
    unpacked_ += size;
    // Pads the data to a whole block: 1000 bytes leave 1000 % 512 = 488, so 24 zero bytes follow;
    // an exact multiple adds none.
    return Write(kZeros, static_cast<unsigned>((kBlock - size % kBlock) % kBlock));
}

bool CUpgradeArchive::Close()
{
    static const char kEnd[2 * kBlock] = {};
    // Two zero blocks end a tar stream. A failure here is seen through failed_ in the result.
    Write(kEnd, sizeof kEnd);
    const bool closed = gz_ != nullptr && gzclose(static_cast<gzFile>(gz_)) == Z_OK;
    gz_ = nullptr;
    return closed && !failed_;
}

section_table CUpgradeArchive::Section() const
{
    section_table table;
    table.path = path_;
    table.archive_offset = 0;
    table.archive_size = static_cast<int32_t>(wxFileName::GetSize(path_).GetValue());
    return table;
}
