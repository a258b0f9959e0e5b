/*
 * Writes tar entries into a ByteSink, each as a 512-byte header block followed by the data padded
 * to a whole block. Header builds one zeroed block field by field and stamps the checksum last.
 * SplitUstar decides whether a long name fits the ustar prefix and name fields. When it does not,
 * WriteHeader first writes a GNU long-name or long-link record ahead of the entry's own header.
 * Add is called once per entry and Finish once at the end, because the archive only ends with its
 * two zero blocks.
 */
#include "tools/pack/TarWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pack {

namespace {

// Tar's unit: headers, padding and the end marker are all whole 512-byte blocks.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kNameField = 100;
constexpr std::size_t kPrefixField = 155;

// Offsets of the ustar header fields.
enum Field : std::size_t {
    kName = 0, kMode = 100, kUid = 108, kGid = 116, kSize = 124, kMtime = 136, kChecksum = 148,
    kType = 156, kLinkName = 157, kMagic = 257, kVersion = 263, kUname = 265, kGname = 297, kPrefix = 345
};

class Header {
public:
    // Zeroing first leaves every field that is not set as NUL, which tar readers take as empty or
    // zero.
    Header() { std::memset(block_, 0, sizeof block_); }

    void Text(std::size_t offset, std::size_t width, const std::string& text)
    {
        // Text longer than the field is cut to width with no ending NUL, which tar allows for a
        // full field; shorter text stays NUL-ended because the block was zeroed.
        std::memcpy(block_ + offset, text.data(), std::min(width, text.size()));
    }

    // Octal digits right-aligned in width - 1 characters and a NUL, as tar writes them.
    // Values that do not fit (none of ours: sizes stay below 2 GiB) keep their low digits.
    void Octal(std::size_t offset, std::size_t width, std::uint64_t value)
    {
        // Fills from the rightmost digit leftwards, three bits at a time; for example, size 1000
        // in a 12-byte field becomes 00000001750 and a NUL.
        for (std::size_t i = width - 1; i-- > 0; value >>= 3) block_[offset + i] = static_cast<char>('0' + (value & 7));
        block_[offset + width - 1] = '\0';
    }

    void Type(char type) { block_[kType] = type; }

    void Ustar(bool gnu)
    {
        // The GNU magic goes with GNU long-name headers, which some readers accept only then.
        std::memcpy(block_ + kMagic, gnu ? "ustar  " : "ustar", gnu ? 8 : 6);
        if (!gnu) std::memcpy(block_ + kVersion, "00", 2);
    }

    const char* Finish()
    {
        // The checksum is summed with its own field counted as eight blanks, as the format
        // defines.
        std::memset(block_ + kChecksum, ' ', 8);
        unsigned sum = 0;
        // Summed as unsigned bytes; at most 512 × 255 = 130560, which fits in six octal digits.
        for (unsigned char c : block_) sum += c;
        Octal(kChecksum, 7, sum);  // six digits and a NUL, then the blank left in place
        return block_;
    }

private:
    char block_[kBlock];
};

// Splits name into a prefix of at most 155 and a rest of at most 100 bytes at a '/'.
bool SplitUstar(const std::string& name, std::string& prefix, std::string& rest)
{
    // Never split at a folder's own trailing '/': the rest would be empty.
    const std::size_t last = name.size() >= 2 ? name.size() - 2 : 0;
    // Scans slashes from the right, so the prefix takes as much as it can and the rest stays as
    // short as possible.
    for (std::size_t slash = name.rfind('/', last); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        // A slash past byte 155 would make the prefix too long, but an earlier slash may still
        // fit.
        if (slash > kPrefixField) continue;
        // Moving to an earlier slash only lengthens the rest, so once the rest exceeds 100 bytes
        // no split can work.
        if (name.size() - slash - 1 > kNameField) return false;
        prefix = name.substr(0, slash);
        rest = name.substr(slash + 1);
        return true;
    }
    return false;
}

// Lets unique_ptr close the file on every return path of WriteFileData.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool TarWriter::Add(const ArchiveItem& item, wxString& error, const std::string* data)
{
    if (!WriteHeader(item, error)) return false;
    if (item.kind != ArchiveItem::Kind::File) return true;
    return WriteFileData(item, data, error);
}

bool TarWriter::WriteHeader(const ArchiveItem& item, wxString& error)
{
    std::string prefix, rest = item.name;
    bool gnu = false;
    // Names of up to 100 bytes go straight into the name field; a 180-byte name with a slash at
    // byte 120 splits into a 120-byte prefix and a 59-byte rest.
    if (item.name.size() > kNameField && !SplitUstar(item.name, prefix, rest)) {
        if (!WriteLongHeader('L', item.name, error)) return false;
        // The full name comes from the long-name record just written; this field holds only its
        // first 100 bytes.
        rest = item.name.substr(0, kNameField);
        gnu = true;
    }
    if (item.link_target.size() > kNameField) {
        if (!WriteLongHeader('K', item.link_target, error)) return false;
        gnu = true;
    }
    Header header;
    header.Text(kName, kNameField, rest);
    // Keeps the permission, set-id and sticky bits; the file type goes into the type flag instead.
    header.Octal(kMode, 8, item.mode & 07777);
    // Owner and group are always recorded as 0.
    header.Octal(kUid, 8, 0);
    header.Octal(kGid, 8, 0);
    header.Octal(kSize, 12, item.kind == ArchiveItem::Kind::File ? static_cast<std::uint64_t>(item.size) : 0);
    // Times before the epoch are written as 0, since the octal field holds no sign.
    header.Octal(kMtime, 12, item.mtime > 0 ? static_cast<std::uint64_t>(item.mtime) : 0);
    // '5' marks a folder, '2' a symbolic link and '0' a regular file.
    header.Type(item.kind == ArchiveItem::Kind::Folder ? '5' : item.kind == ArchiveItem::Kind::Symlink ? '2' : '0');
    header.Text(kLinkName, kNameField, item.link_target);
    header.Ustar(gnu);
    if (!gnu) header.Text(kPrefix, kPrefixField, prefix);
    if (!sink_.Write(header.Finish(), kBlock)) {
        error = "cannot write the archive";
        return false;
    }
    return true;
}

bool TarWriter::WriteLongHeader(char type, const std::string& text, wxString& error)
{
    Header header;
    header.Text(kName, kNameField, "././@LongLink");
    header.Octal(kMode, 8, 0);
    header.Octal(kUid, 8, 0);
    header.Octal(kGid, 8, 0);
    // The length counts the NUL that ends the text, which is written as data too; a 130-byte name
    // gives size 131 and 381 bytes of padding.
    header.Octal(kSize, 12, text.size() + 1);
    header.Octal(kMtime, 12, 0);
    header.Type(type);
    header.Ustar(true);
    if (!sink_.Write(header.Finish(), kBlock) || !sink_.Write(text.c_str(), text.size() + 1) ||
        !Pad(static_cast<std::int64_t>(text.size() + 1))) {
        error = "cannot write the archive";
        return false;
    }
    return true;
}

bool TarWriter::WriteFileData(const ArchiveItem& item, const std::string* data, wxString& error)
{
    if (data) {
        if (!sink_.Write(*data) || !Pad(item.size)) {
            error = "cannot write the archive";
            return false;
        }
        return true;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(item.disk_path.c_str(), "rb"));
    if (!file) {
        error = wxString::Format("cannot open %s", item.disk_path);
        return false;
    }
    // The header already promised item.size bytes: a file that changes size meanwhile is an error,
    // not a silently shorter entry.
    std::int64_t left = item.size;
    // Reading 64 KiB at a time keeps memory use the same whatever the file's size.
    char buffer[64 * 1024];
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, sizeof buffer));
        const std::size_t got = std::fread(buffer, 1, want, file.get());
        // A short read, whether from end of file or an error, fails the entry.
        if (got != want) {
            error = wxString::Format("%s changed or could not be read while it was packed", item.disk_path);
            return false;
        }
        if (!sink_.Write(buffer, got)) {
            error = "cannot write the archive";
            return false;
        }
        left -= static_cast<std::int64_t>(got);
    }
    if (!Pad(item.size)) {
        error = "cannot write the archive";
        return false;
    }
    return true;
}

bool TarWriter::Pad(std::int64_t size)
{
    static const char zeros[kBlock] = {};
    // Only the part past the last whole block needs zeros: size 1000 leaves 488, so 24 zeros
    // follow; a multiple of 512, including 0, needs none.
    const std::size_t rest = static_cast<std::size_t>(size % static_cast<std::int64_t>(kBlock));
    return rest == 0 || sink_.Write(zeros, kBlock - rest);
}

bool TarWriter::Finish(wxString& error)
{
    // Two zero blocks tell readers the archive has ended.
    static const char zeros[2 * kBlock] = {};
    if (!sink_.Write(zeros, sizeof zeros)) {
        error = "cannot write the archive";
        return false;
    }
    return true;
}

}  // namespace pack
