// Trailer and archive walk: the input is a whole installation executable. Its trailer is read,
// section 1 is inflated, the archive kind is detected, and section 2 is walked as tar (reading
// and skipping entries in turn) and as zip, section 3 as tar.
#include "package/DetectArchiveKind.h"
#include "package/UnpackDescription.h"
#include "package/section_table.h"
#include "package/tar_archive.h"
#include "package/zip_archive.h"

#include "FuzzFile.h"

#include <cstdint>
#include <sys/stat.h>

namespace {

void Walk(archive& a, const wxString& path, int32_t offset, int32_t size)
{
    if (!a.OpenSection(path, offset, size)) return;
    archive_entry entry;
    char buffer[4096];
    for (int i = 0; i < 10000 && a.NextEntry(entry); ++i) {
        entry_reader* reader = a.EntryReader();
        if (i % 2 == 0 || !reader) {
            a.SkipEntry(entry);
            continue;
        }
        for (int chunk = 0; chunk < 100000 && reader->Read(buffer, sizeof buffer) > 0; ++chunk) {
        }
    }
    a.CloseSection();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzFilePath("package");
    static const std::string folder = [] {
        const std::string f = FuzzFilePath("driver");
        mkdir(f.c_str(), 0700);
        return f;
    }();
    if (!WriteFuzzFile(path, data, size)) return 0;
    section_table table;
    if (!ReadSectionTable(wxString(path), table)) return 0;

    wxString descriptionPath;
    UnpackDescription(table, wxString(folder), descriptionPath);
    ArchiveKind kind = ArchiveUnknown;
    DetectArchiveKind(table, kind);

    tar_archive tar;
    Walk(tar, table.path, table.archive_offset, table.archive_size);
    zip_archive zip;
    Walk(zip, table.path, table.archive_offset, table.archive_size);
    Walk(tar, table.path, table.localised_offset, table.localised_size);
    return 0;
}
