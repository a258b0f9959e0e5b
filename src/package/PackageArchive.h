#pragma once
// The application archive of a package, read in place: a reader of the archive's kind with the
// archive's section open.
#include "package/DetectArchiveKind.h"
#include "package/archive.h"
#include "package/section_table.h"

#include <memory>

// Null when the kind is unknown or the section cannot be opened.
std::unique_ptr<archive> OpenPackageArchive(const section_table& table, ArchiveKind kind);
