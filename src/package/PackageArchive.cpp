/*
 * Creates the reader that matches the detected archive kind and opens the archive section in it.
 */
#include "package/PackageArchive.h"

#include "package/tar_archive.h"
#include "package/zip_archive.h"

std::unique_ptr<archive> OpenPackageArchive(const section_table& table, ArchiveKind kind)
{
    std::unique_ptr<archive> reader;
    switch (kind) {
        case ArchiveTarGzip:
            reader = std::make_unique<tar_archive>();
            break;
        case ArchiveZip:
            reader = std::make_unique<zip_archive>();
            break;
        default:
            return nullptr;
    }
    // A reader whose section fails to open is destroyed on return, so callers only ever receive
    // open readers.
    if (!reader->OpenSection(table.path, table.archive_offset, table.archive_size)) return nullptr;
    return reader;
}
