#pragma once
// Tells the kind of the application archive (section 2) from its first two bytes. An engine
// operation: start-up calls it once after the package description is loaded; the engine keeps
// the kind and picks tar_archive or zip_archive by it.
#include "package/section_table.h"

enum ArchiveKind : int {
    ArchiveUnknown = 0,  // also the value before detection
    ArchiveTarGzip = 1,  // gzip-compressed tar
    ArchiveZip = 2,
};

// Sets kind from the first two bytes of the archive section: 1F 8B gzip tar, "PK" zip, anything
// else unknown. Leaves kind unchanged when the section is shorter than 2 bytes or cannot be read.
void DetectArchiveKind(const section_table& table, ArchiveKind& kind);
