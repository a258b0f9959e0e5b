#pragma once
// Zip section read through zziplib's plug-in I/O: the section is presented to zziplib as a
// whole zip file (seeks from the end and the file size refer to the section's end), so a zip
// followed by other bytes is read correctly.
#include "package/ArchiveSectionGuard.h"
#include "package/archive.h"

#include <memory>

class ZipSection;


class zip_archive : public archive {
public:
    zip_archive();
    ~zip_archive() override;
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    // Does nothing: zip entries are addressed through the central directory. Always true.
    bool SkipEntry(const archive_entry& entry) override;
    // False only when a zip section is already open; an archive that cannot be read answers
    // true and then yields no entries.
    bool OpenSection(const wxString& path, int32_t offset, int32_t size) override;
    bool CloseSection() override;
    // An entry that cannot be opened is still reported; EntryReader() is then null.
    bool NextEntry(archive_entry& entry) override;
    entry_reader* EntryReader() override;

private:
    ArchiveSectionGuard guard_;
    std::unique_ptr<ZipSection> open_;  // the descriptor, zziplib's directory, the entry's reader
};
