// A full pass over section 2 of an installation executable as the local installation's first
// pass makes it: NextEntry and SkipEntry for every entry. Prints the entry count and the sum of
// the entry sizes, so the benchmark can check the walk against tar's own listing.
#include "package/DetectArchiveKind.h"
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INSTALLATION-EXECUTABLE\n", argv[0]);
        return 2;
    }
    section_table table;
    if (!ReadSectionTable(wxString::FromUTF8(argv[1]), table)) {
        std::fprintf(stderr, "not an installation executable: %s\n", argv[1]);
        return 1;
    }
    ArchiveKind kind = ArchiveUnknown;
    DetectArchiveKind(table, kind);
    std::unique_ptr<archive> reader;
    if (kind == ArchiveZip) {
        reader = std::make_unique<zip_archive>();
    } else {
        reader = std::make_unique<tar_archive>();
    }
    if (!reader->OpenSection(table.path, table.archive_offset, table.archive_size)) {
        std::fprintf(stderr, "cannot open the archive section\n");
        return 1;
    }
    archive_entry entry;
    long long entries = 0, bytes = 0;
    while (reader->NextEntry(entry)) {
        if (!reader->SkipEntry(entry)) {
            std::fprintf(stderr, "damaged entry: %s\n", entry.name);
            return 1;
        }
        ++entries;
        bytes += entry.size;
    }
    reader->CloseSection();
    std::printf("%lld entries, %lld bytes\n", entries, bytes);
    return 0;
}
