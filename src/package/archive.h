#pragma once
// Reader of one package section as a sequence of entries, each with a data stream. The
// section is read in place inside the installation executable through its offset; nothing is
// copied out first. One pass: OpenSection, then per entry NextEntry followed by either Read on
// EntryReader() until it returns 0 or SkipEntry; finally CloseSection.
// An archive object belongs to the task that created it and is used on that task's thread.
#include "package/archive_entry.h"
#include "package/entry_reader.h"

#include <wx/string.h>

#include <cstdint>

class archive {
public:
    virtual ~archive() = default;

    // Consumes the current entry's data (its full size from the current position) without
    // handing it out. Call it instead of reading, never after part of the data was read.
    virtual bool SkipEntry(const archive_entry& entry) = 0;
    // Opens the section of the file at path that starts at offset and is size bytes long.
    // False when another section of the same kind is open (see ArchiveSectionGuard.h).
    virtual bool OpenSection(const wxString& path, int32_t offset, int32_t size) = 0;
    // Closes the section and the entry reader; a second call does nothing. Always true.
    virtual bool CloseSection() = 0;
    // Advances to the next entry, fills entry and prepares its reader. False at the end of the
    // archive or on a damaged header.
    virtual bool NextEntry(archive_entry& entry) = 0;
    // The current entry's data stream, or null when there is none.
    virtual entry_reader* EntryReader() = 0;
};
