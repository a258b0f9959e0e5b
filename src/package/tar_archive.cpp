#include "package/tar_archive.h"

#include "package/DescriptorRegistry.h"
#include "package/GzipSectionReader.h"

#include <libtar.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kBlock = 512;
// A GNU long name or long link longer than this is refused before libtar allocates room for
// it: real paths are far shorter, and the size field alone could ask for gigabytes.
constexpr uint64_t kMaxLongNameSize = 65536;
// Extension headers before one entry: more end the archive.
constexpr int kMaxExtensions = 8;

// Octal number of a tar header field: leading blanks, digits, then a blank or NUL. False for a
// field with no digits, a stray character or a value above limit.
bool ParseOctal(const char* field, std::size_t width, uint64_t limit, uint64_t& value)
{
    std::size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    const std::size_t first = i;
    value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value * 8 + static_cast<uint64_t>(field[i] - '0');
        if (value > limit) return false;
    }
    if (i == first) return false;
    return i == width || field[i] == ' ' || field[i] == '\0';
}

// The checksum a header block must carry: its bytes summed with the checksum field read as
// blanks. Old writers summed signed chars, so both sums are accepted.
bool ChecksumMatches(const unsigned char* block)
{
    uint64_t stored = 0;
    if (!ParseOctal(reinterpret_cast<const char*>(block) + 148, 8, UINT32_MAX, stored)) return false;
    long unsignedSum = 0, signedSum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const bool inField = i >= 148 && i < 156;
        unsignedSum += inField ? ' ' : block[i];
        signedSum += inField ? ' ' : static_cast<signed char>(block[i]);
    }
    return static_cast<uint64_t>(unsignedSum) == stored || static_cast<uint64_t>(signedSum) == stored;
}

uint64_t RoundUpToBlock(uint64_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

// Full mode of an entry: the header's mode, with the file type taken from the type flag when
// the mode carries none (GNU tar stores permission bits only).
uint32_t EntryMode(const tar_header& h, uint32_t permissions, const char* name)
{
    uint32_t mode = permissions;
    if (mode & S_IFMT) return mode;
    switch (h.typeflag) {
        case SYMTYPE: return mode | S_IFLNK;
        case CHRTYPE: return mode | S_IFCHR;
        case BLKTYPE: return mode | S_IFBLK;
        case DIRTYPE: return mode | S_IFDIR;
        case FIFOTYPE: return mode | S_IFIFO;
        default: break;
    }
    const std::size_t len = std::strlen(name);
    if (h.typeflag == AREGTYPE && len > 0 && name[len - 1] == '/') return mode | S_IFDIR;
    return mode | S_IFREG;
}

}  // namespace

// Reader of the current entry's data, straight from the gzip stream.
class TarEntryReader : public entry_reader {
public:
    TarEntryReader(GzipSectionReader& gzip, uint64_t size) : gzip_(gzip), data_left_(size)
    {
        padding_left_ = RoundUpToBlock(size) - size;
    }

    std::size_t Read(void* buffer, std::size_t length) override
    {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(length, data_left_));
        const std::size_t got = gzip_.Read(buffer, want);
        data_left_ -= got;
        if (got < want) data_left_ = padding_left_ = 0;  // the stream ended inside the entry
        if (data_left_ == 0) SkipPadding();
        return got;
    }

    // Consumes the rest of the entry; true when all of it was there.
    bool SkipRest()
    {
        const uint64_t rest = data_left_ + padding_left_;
        const uint64_t got = Consume(rest);
        data_left_ = padding_left_ = 0;
        return got == rest;
    }

private:
    void SkipPadding()
    {
        Consume(padding_left_);
        padding_left_ = 0;
    }
    uint64_t Consume(uint64_t n)
    {
        uint64_t done = 0;
        while (done < n) {
            const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(n - done, 1u << 30));
            const std::size_t got = gzip_.Skip(step);
            done += got;
            if (got < step) break;
        }
        return done;
    }

    GzipSectionReader& gzip_;
    uint64_t data_left_;
    uint64_t padding_left_;
};

class TarSection {
public:
    GzipSectionReader gzip;
    TAR* tar = nullptr;
    std::unique_ptr<TarEntryReader> reader;
    // What the headers before the current entry said. libtar reads GNU long names and links itself
    // (through ReadBlock), one of each and in that order only, so they are followed here block by
    // block: every one is seen, whatever their order or number.
    int extensions = 0;             // extension headers (pax 'x' and 'g', GNU 'L' and 'K')
    int names_given = 0;            // of them, those that name the entry (an 'L', an 'x' with a path)
    bool has_long_name = false;
    std::string long_name;          // the last GNU long name's bytes
    uint64_t long_name_size = 0;
    uint64_t content_blocks_left = 0;  // blocks of a long name or link that are not headers
    bool capturing = false;            // those blocks are a long name's

    static DescriptorRegistry<TarSection>& Registry()
    {
        static DescriptorRegistry<TarSection> registry;
        return registry;
    }

    ~TarSection()
    {
        if (tar) {
            // tar_close leaves a long name or link of the last header read behind.
            std::free(tar->th_buf.gnu_longname);
            std::free(tar->th_buf.gnu_longlink);
            tar->th_buf.gnu_longname = tar->th_buf.gnu_longlink = nullptr;
            tar_close(tar);
        }
        Registry().Remove(gzip.fd());
    }

    void StartEntry()
    {
        extensions = names_given = 0;
        has_long_name = capturing = false;
        long_name.clear();
        long_name_size = content_blocks_left = 0;
    }

    // libtar reads headers and long names through this; entry data bypasses it.
    static ssize_t ReadBlock(int fd, void* buffer, size_t length)
    {
        TarSection* self = Registry().Find(fd);
        if (!self) return -1;
        const std::size_t got = self->gzip.Read(buffer, length);
        if (got == kBlock && length == kBlock && !self->InspectBlock(static_cast<unsigned char*>(buffer))) {
            return -1;
        }
        return static_cast<ssize_t>(got);
    }
    static int CloseDescriptor(int) { return 0; }  // the gzip reader owns the descriptor
    static int NoOpen(const char*, int, ...) { return -1; }

    // Notes a GNU long name or long link header and the long name's blocks; refuses one that is too
    // big, or one extension header too many.
    bool InspectBlock(const unsigned char* block)
    {
        if (content_blocks_left > 0) {
            --content_blocks_left;
            if (capturing) long_name.append(reinterpret_cast<const char*>(block), kBlock);
            return true;
        }
        if (block[0] == '\0') return true;  // libtar takes a block without a name for an end block
        const char type = static_cast<char>(block[156]);
        if (type != GNU_LONGNAME_TYPE && type != GNU_LONGLINK_TYPE) return true;
        if (!ChecksumMatches(block)) return true;  // libtar rejects it itself
        uint64_t size = 0;
        if (!ParseOctal(reinterpret_cast<const char*>(block) + 124, 12, kMaxLongNameSize, size)) return false;
        if (++extensions > kMaxExtensions) return false;
        capturing = type == GNU_LONGNAME_TYPE;
        if (capturing) {
            ++names_given;
            has_long_name = true;
            long_name.clear();
            long_name_size = size;
        }
        content_blocks_left = RoundUpToBlock(size) / kBlock;
        return true;
    }

    // The blocks of a long name or link header that libtar handed back as an entry (a second one
    // before the same entry), read here so that InspectBlock sees them.
    bool ReadExtensionContent()
    {
        unsigned char block[kBlock];
        while (content_blocks_left > 0) {
            if (ReadBlock(gzip.fd(), block, kBlock) != static_cast<ssize_t>(kBlock)) return false;
        }
        return true;
    }

    // Some name of an entry that EntryName refused, to show.
    std::string ShownName(const tar_header& h, const std::string& pax_path) const
    {
        if (has_long_name) return long_name.substr(0, static_cast<std::size_t>(long_name_size)).c_str();
        if (!pax_path.empty()) return pax_path;
        return std::string(h.name, strnlen(h.name, sizeof h.name));
    }

    // The entry's name as every reader of the package takes it; false when readers could take it
    // differently, and the entry is passed over: a name given twice over (a GNU long name and a
    // pax path, or either twice), or a header that is not POSIX ustar with bytes where ustar keeps
    // its name prefix (old tar and GNU headers keep other things there). The unpack helper script
    // follows the same rules.
    bool EntryName(const tar_header& h, const std::string& pax_path, std::string& name) const
    {
        if (names_given > 1) return false;
        if (has_long_name) {
            const std::string bytes = long_name.substr(0, static_cast<std::size_t>(long_name_size));
            name.assign(bytes.c_str());
            return true;
        }
        if (!pax_path.empty()) {
            name.assign(pax_path.c_str());
            return true;
        }
        name.assign(h.name, strnlen(h.name, sizeof h.name));
        if (std::memcmp(h.magic, "ustar\0", 6) == 0) {
            if (h.prefix[0] != '\0') name = std::string(h.prefix, strnlen(h.prefix, sizeof h.prefix)) + "/" + name;
            return true;
        }
        return std::all_of(h.prefix, h.prefix + sizeof h.prefix, [](char c) { return c == '\0'; });
    }
};

namespace {
tartype_t g_tarCallbacks = {reinterpret_cast<openfunc_t>(&TarSection::NoOpen),
                            &TarSection::CloseDescriptor, &TarSection::ReadBlock, nullptr};
}  // namespace

tar_archive::tar_archive() : guard_(ArchiveSectionGuard::Tar) {}

tar_archive::~tar_archive() { CloseSection(); }

bool tar_archive::OpenSection(const wxString& path, int32_t offset, int32_t size)
{
    if (!guard_.Acquire()) return false;
    auto open = std::make_unique<TarSection>();
    if (!open->gzip.Open(path, offset, size)) {
        guard_.Release();
        return false;
    }
    TarSection::Registry().Add(open->gzip.fd(), open.get());
    const wxScopedCharBuffer name = path.utf8_str();
    if (tar_fdopen(&open->tar, open->gzip.fd(), name.data(), &g_tarCallbacks, O_RDONLY, 0, 0) != 0) {
        open->tar = nullptr;
        open.reset();
        guard_.Release();
        return false;
    }
    open_ = std::move(open);
    return true;
}

bool tar_archive::CloseSection()
{
    passed_over_.clear();
    if (open_) {
        open_.reset();
        guard_.Release();
    }
    return true;
}

namespace {

// The value of key in a block of pax records ("<length> <key>=<value>\n" each); empty when
// there is none or the records are malformed.
std::string PaxValue(const std::string& records, const std::string& key)
{
    std::string found;
    for (std::size_t pos = 0; pos < records.size();) {
        const std::size_t space = records.find(' ', pos);
        if (space == std::string::npos || space == pos || space - pos > 9) break;
        std::size_t length = 0;
        for (std::size_t i = pos; i < space && length != std::string::npos; ++i) {
            const bool digit = records[i] >= '0' && records[i] <= '9';
            length = digit ? length * 10 + static_cast<std::size_t>(records[i] - '0') : std::string::npos;
        }
        if (length == std::string::npos || length <= space - pos || length > records.size() - pos ||
            records[pos + length - 1] != '\n')
            break;
        const std::string record = records.substr(space + 1, pos + length - space - 2);
        if (record.compare(0, key.size() + 1, key + "=") == 0) found = record.substr(key.size() + 1);
        pos += length;
    }
    return found;
}

}  // namespace

// Reads the next entry's header. Extension headers are not entries of their own: pax headers
// ('x', 'g') written by POSIX tar tools are read here, and the "path" of an 'x' header names the
// entry that follows; GNU long names and links are followed by TarSection::InspectBlock.
bool tar_archive::ReadHeader(std::string& paxPath)
{
    TarSection& section = *open_;
    section.StartEntry();
    for (;;) {
        if (th_read(section.tar) != 0) return false;
        const tar_header& h = section.tar->th_buf;
        if (h.typeflag == GNU_LONGNAME_TYPE || h.typeflag == GNU_LONGLINK_TYPE) {
            if (!section.ReadExtensionContent()) return false;
            continue;
        }
        if (h.typeflag != 'x' && h.typeflag != 'g') return true;
        if (++section.extensions > kMaxExtensions) return false;
        uint64_t size = 0;
        if (!ParseOctal(h.size, sizeof h.size, kMaxLongNameSize, size)) return false;
        std::string records(static_cast<std::size_t>(size), '\0');
        if (section.gzip.Read(&records[0], records.size()) != records.size()) return false;
        const std::size_t padding = static_cast<std::size_t>(RoundUpToBlock(size) - size);
        if (section.gzip.Skip(padding) != padding) return false;
        if (h.typeflag != 'x') continue;
        // Up to a NUL, as every reader takes a name.
        const std::string path = PaxValue(records, "path").c_str();
        if (!path.empty()) {
            paxPath = path;
            ++section.names_given;
        }
    }
}

bool tar_archive::NextEntry(archive_entry& entry)
{
    if (!open_) return false;
    for (;;) {
        // A caller that read part of the previous entry still finds the next header.
        if (open_->reader) open_->reader->SkipRest();
        open_->reader.reset();
        std::string paxPath;
        if (!ReadHeader(paxPath)) return false;

        const tar_header& h = open_->tar->th_buf;
        uint64_t size = 0, permissions = 0;
        if (!ParseOctal(h.size, sizeof h.size, INT32_MAX, size)) return false;
        if (!ParseOctal(h.mode, sizeof h.mode, 07777777, permissions)) permissions = 0;
        open_->reader = std::make_unique<TarEntryReader>(open_->gzip, size);
        std::string name;
        if (!open_->EntryName(h, paxPath, name)) {
            if (passed_over_.size() < 100) passed_over_.push_back(open_->ShownName(h, paxPath));
            continue;
        }

        entry.Clear();
        entry.SetName(name.data(), name.size());
        entry.size = static_cast<int32_t>(size);
        entry.SetModeTexts(EntryMode(h, static_cast<uint32_t>(permissions), entry.name));
        return true;
    }
}

entry_reader* tar_archive::EntryReader() { return open_ ? open_->reader.get() : nullptr; }

bool tar_archive::SkipEntry(const archive_entry&)
{
    return open_ && open_->reader && open_->reader->SkipRest();
}
