#pragma once
// Gzip-compressed tar section (section 2 or 3) read through libtar. The gzip stream is
// inflated by GzipSectionReader, which never reads past the end of the section, so the bytes
// that follow it (section 3, the trailer) are never taken for gzip input.
#include "package/ArchiveSectionGuard.h"
#include "package/archive.h"

#include <memory>
#include <string>
#include <vector>

class TarSection;


class tar_archive : public archive {
public:
    tar_archive();
    ~tar_archive() override;
    tar_archive(const tar_archive&) = delete;
    tar_archive& operator=(const tar_archive&) = delete;

    bool SkipEntry(const archive_entry& entry) override;
    // Also false when the file cannot be opened or does not start a gzip stream.
    bool OpenSection(const wxString& path, int32_t offset, int32_t size) override;
    bool CloseSection() override;
    // Also false when a header fails its checksum; callers take that as the end. An entry whose
    // name other tar readers could take differently (see TarSection::EntryName) is passed over.
    bool NextEntry(archive_entry& entry) override;
    entry_reader* EntryReader() override;
    // The names of the entries NextEntry passed over so far, for the log (at most a hundred).
    const std::vector<std::string>& PassedOver() const { return passed_over_; }

private:
    bool ReadHeader(std::string& paxPath);

    ArchiveSectionGuard guard_;
    std::unique_ptr<TarSection> open_;  // the gzip reader, libtar's handle, the entry's reader
    std::vector<std::string> passed_over_;
};
