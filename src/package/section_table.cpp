#include "package/section_table.h"

#include "package/SectionFile.h"

namespace {

int32_t LittleEndian32(const unsigned char* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

constexpr int64_t kTrailerSize = 16;

}  // namespace

bool ReadSectionTable(const wxString& path, section_table& table)
{
    SectionFile file(path);
    if (!file.IsOpen()) return false;
    const int64_t fileSize = file.Size();
    unsigned char trailer[kTrailerSize];
    if (fileSize < kTrailerSize || file.ReadAt(fileSize - kTrailerSize, trailer, sizeof trailer) != kTrailerSize) {
        return false;
    }
    const int32_t leading = LittleEndian32(trailer);
    const int32_t first = LittleEndian32(trailer + 4);
    const int32_t second = LittleEndian32(trailer + 8);
    const int32_t third = LittleEndian32(trailer + 12);

    // Besides bounding every offset by the file size, the sections must follow each other and
    // end before the trailer: otherwise a size would come out negative and every later read of
    // the package would start from nonsense. Such a file is reported as a corrupt installer.
    const int64_t sectionsEnd = fileSize - kTrailerSize;
    if (leading < 0 || leading > fileSize) return false;
    if (first < 0 || first > second || second > third || third > sectionsEnd) return false;

    table.path = path;
    table.description_offset = first;
    table.description_size = second - first;
    table.archive_offset = second;
    table.archive_size = third - second;
    table.localised_offset = third;
    table.localised_size = static_cast<int32_t>(sectionsEnd - third);
    return true;
}

bool ClearArchiveSection(section_table& table)
{
    table.archive_offset = 0;
    table.archive_size = 0;
    return true;
}
