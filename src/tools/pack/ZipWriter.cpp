/*
 * Turns archive items into zip entries written straight to an OutputFile. Add reads an item whole
 * into memory, takes its CRC, deflates it when that makes it smaller, writes the local header and
 * data, and keeps a CentralEntry. Finish then writes the central directory from those kept
 * entries, followed by the end record. PutSharedFields keeps each local header consistent with its
 * directory entry. Finish must follow the last Add.
 */
#include "tools/pack/ZipWriter.h"

#include <ctime>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <zlib.h>

#include "tools/pack/LittleEndian.h"

namespace pack {

namespace {

constexpr std::uint16_t kVersionNeeded = 20;
// High byte 3 marks the entry as made on Unix, so readers take the external attributes as a Unix
// mode; low byte 20 is spec version 2.0.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 20;
// General purpose flag bit 11: names are UTF-8.
constexpr std::uint16_t kFlagUtf8 = 1 << 11;
// Offsets are kept within 31 bits, below the limit of the 32-bit fields.
constexpr std::int64_t kMaxOffset = 0x7fffffff;

void DosTime(std::int64_t mtime, std::uint16_t& time, std::uint16_t& date)
{
    std::time_t seconds = static_cast<std::time_t>(mtime);
    std::tm local{};
    // Converted to local time, since DOS timestamps carry no time zone.
    localtime_r(&seconds, &local);
    // tm_year counts from 1900; earlier times become 1 January 1980, 00:00.
    if (local.tm_year < 80) {  // the format starts in 1980
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    // Seconds are halved, so 14:30:59 is stored as (14<<11)|(30<<5)|29 and reads back as 14:30:58.
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Raw deflate (no zlib header), as zip wants it.
bool Deflate(const std::string& data, std::string& out)
{
    z_stream stream{};
    // Negative window bits (-15) ask zlib for a raw deflate stream with a 32 KiB window.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // deflateBound sizes the buffer so that one Z_FINISH call can complete the whole stream.
    out.assign(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Any result other than Z_STREAM_END counts as failure, and Add then stores the data
    // uncompressed.
    return rc == Z_STREAM_END;
}

std::uint32_t UnixAttributes(const ArchiveItem& item)
{
    std::uint32_t type = item.kind == ArchiveItem::Kind::Folder    ? S_IFDIR
                         : item.kind == ArchiveItem::Kind::Symlink ? S_IFLNK
                                                                   : S_IFREG;
    // The Unix mode goes in the high 16 bits: a folder with mode 0755 gives 0x41ED0000, and
    // 0x41ED0010 once the folder bit is added.
    std::uint32_t attributes = (type | (item.mode & 07777)) << 16;
    if (item.kind == ArchiveItem::Kind::Folder) attributes |= 0x10;  // MS-DOS folder bit
    return attributes;
}

}  // namespace

// The fields a local header and its central directory entry have in common, in the same order:
// version needed, flags, method, time, date, CRC, sizes, name length and an empty extra field.
void ZipWriter::PutSharedFields(std::string& out, const CentralEntry& entry)
{
    PutU16(out, kVersionNeeded);
    PutU16(out, kFlagUtf8);
    PutU16(out, entry.method);
    PutU16(out, entry.time);
    PutU16(out, entry.date);
    PutU32(out, entry.crc);
    PutU32(out, entry.compressed);
    PutU32(out, entry.size);
    PutU16(out, static_cast<std::uint16_t>(entry.name.size()));
    PutU16(out, 0);
}

bool ZipWriter::ReadData(const ArchiveItem& item, std::string& data, wxString& error)
{
    // Folders have no data, so Add stores an empty entry with CRC 0.
    if (item.kind == ArchiveItem::Kind::Folder) return true;
    if (item.kind == ArchiveItem::Kind::Symlink) {  // Info-ZIP keeps a link's target as its data
        data = item.link_target;
        return true;
    }
    std::ifstream in(item.disk_path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // End of file is the normal end of the read; any other stream failure is reported.
    if (!in.good() && !in.eof()) {
        error = wxString::Format("cannot read %s", item.disk_path);
        return false;
    }
    return true;
}

bool ZipWriter::Add(const ArchiveItem& item, wxString& error)
{
    std::string data, packed;
    if (!ReadData(item, data, error)) return false;
    CentralEntry entry;
    entry.name = item.name;
    entry.size = static_cast<std::uint32_t>(data.size());
    // The CRC is taken over the uncompressed data, as both headers require.
    entry.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                 static_cast<uInt>(data.size())));
    // The method stays 0 (stored) for empty data, a failed deflate or output no smaller than the
    // input.
    if (!data.empty() && Deflate(data, packed) && packed.size() < data.size()) {
        entry.method = Z_DEFLATED;
    } else {
        packed = data;
    }
    entry.compressed = static_cast<std::uint32_t>(packed.size());
    entry.attributes = UnixAttributes(item);
    DosTime(item.mtime, entry.time, entry.date);
    // 30 is the fixed size of a local header, so this checks that the entry's end stays within 31
    // bits; the entry count and name length must also fit their 16-bit fields.
    if (out_.Position() - start_ + static_cast<std::int64_t>(packed.size() + entry.name.size()) + 30 > kMaxOffset ||
        entries_.size() >= 0xffff || entry.name.size() >= 0xffff) {
        error = "the zip archive would need zip64, which packages do not support";
        return false;
    }
    // Taken before writing, so the offset points at this entry's local header.
    entry.offset = SectionOffset();

    std::string header;
    // Local file header signature.
    PutU32(header, 0x04034b50);
    PutSharedFields(header, entry);
    header += entry.name;
    if (!out_.Write(header) || !out_.Write(packed)) {
        error = "cannot write the archive";
        return false;
    }
    entries_.push_back(entry);
    return true;
}

bool ZipWriter::Finish(wxString& error)
{
    // The directory begins where the last entry's data ended.
    const std::uint32_t directory_start = SectionOffset();
    std::string directory;
    for (const CentralEntry& entry : entries_) {
        PutU32(directory, 0x02014b50);
        PutU16(directory, kMadeByUnix);
        PutSharedFields(directory, entry);
        PutU16(directory, 0);  // comment
        PutU16(directory, 0);  // disk number
        PutU16(directory, 0);  // internal attributes
        PutU32(directory, entry.attributes);
        PutU32(directory, entry.offset);
        directory += entry.name;
    }
    // Size of the directory records alone, taken before the end record is appended.
    const auto directory_size = static_cast<std::uint32_t>(directory.size());
    PutU32(directory, 0x06054b50);
    // This disk's number and the number of the disk holding the directory, both 0 for an archive
    // in one part.
    PutU16(directory, 0);
    PutU16(directory, 0);
    // Entries on this disk and in total, which are equal because there is one disk.
    PutU16(directory, static_cast<std::uint16_t>(entries_.size()));
    PutU16(directory, static_cast<std::uint16_t>(entries_.size()));
    PutU32(directory, directory_size);
    PutU32(directory, directory_start);
    // No archive comment.
    PutU16(directory, 0);
    if (!out_.Write(directory)) {
        error = "cannot write the archive";
        return false;
    }
    return true;
}

}  // namespace pack
