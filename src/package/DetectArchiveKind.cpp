/*
 * Reads the first two bytes of the archive section to tell which kind of archive it holds.
 */
#include "package/DetectArchiveKind.h"

#include "package/SectionFile.h"

void DetectArchiveKind(const section_table& table, ArchiveKind& kind)
{
    // Fewer than two bytes cannot hold the magic, so kind keeps its earlier value.
    if (table.archive_size < 2) return;
    SectionFile file(table.path);
    unsigned char magic[2];
    if (!file.IsOpen() || file.ReadAt(table.archive_offset, magic, sizeof magic) != 2) return;
    if (magic[0] == 0x1F && magic[1] == 0x8B) {
        kind = ArchiveTarGzip;
    } else if (magic[0] == 'P' && magic[1] == 'K') {
        kind = ArchiveZip;
    } else {
        kind = ArchiveUnknown;
    }
}
