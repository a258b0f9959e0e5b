#include "engine/remote/HelperEntryList.h"

#include "package/ArchiveEntryPath.h"
#include "package/PackageArchive.h"
#include "package/archive.h"
#include "package/archive_entry.h"
#include "package/entry_reader.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A name the helper may be told about: no control characters (the list is one name per line),
// nothing that could leave the package folder, and something below the top folder.
bool IsListable(const char* name)
{
    for (const char* c = name; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr || slash[1] == '\0' || std::strcmp(slash + 1, "/") == 0) return false;
    return IsContainedPath(EntryNameText(name));
}

// Tar entries carry their type; zip entries none (their names say which are folders).
bool IsFileOrFolder(const archive_entry& entry)
{
    const char type = entry.type_and_permissions[0];
    return type == '\0' || type == '-' || type == 'd';
}

std::string Line(int64_t size, uint32_t crc, const char* name)
{
    char head[40];
    std::snprintf(head, sizeof head, "%lld %08x ", static_cast<long long>(size), static_cast<unsigned>(crc));
    return head + std::string(name) + "\n";
}

}  // namespace

std::string HelperEntryList(archive& reader, const std::function<bool()>& keep_going)
{
    std::string list;
    archive_entry entry;
    std::vector<char> buffer(1 << 16);
    while (reader.NextEntry(entry)) {
        const std::size_t length = std::strlen(entry.name);
        const bool folder = length > 0 && entry.name[length - 1] == '/';
        // A tar folder entry named without its "/" is not listed either: the upload takes it for a file.
        const bool listable =
            IsListable(entry.name) && IsFileOrFolder(entry) && (folder || entry.type_and_permissions[0] != 'd');
        if (listable && folder) list += Line(0, 0, entry.name);
        entry_reader* data = listable && !folder ? reader.EntryReader() : nullptr;
        if (data == nullptr) {
            reader.SkipEntry(entry);
            continue;
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        int64_t size = 0;
        for (std::size_t got; (got = data->Read(buffer.data(), buffer.size())) > 0;) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
            size += static_cast<int64_t>(got);
        }
        if (size == entry.size) list += Line(size, static_cast<uint32_t>(crc), entry.name);
        if (keep_going && !keep_going()) return std::string();
    }
    return list;
}

std::string HelperEntryList(const section_table& table, ArchiveKind kind, const std::function<bool()>& keep_going)
{
    std::unique_ptr<archive> reader = OpenPackageArchive(table, kind);
    if (!reader) return std::string();
    std::string list = HelperEntryList(*reader, keep_going);
    reader->CloseSection();
    return list;
}
