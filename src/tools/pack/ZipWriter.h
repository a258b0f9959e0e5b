#pragma once
// Writes a zip archive (PKWARE APPNOTE, no zip64) as section 2 of an installation executable.
// Offsets inside the archive count from the section's start, so the section reads as a whole
// zip file on its own. Entries are deflated when that makes them smaller, stored otherwise;
// Unix modes go into the external attributes.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "tools/pack/ArchiveItem.h"
#include "tools/pack/OutputFile.h"

namespace pack {

class ZipWriter {
public:
    ZipWriter(OutputFile& out, std::int64_t section_start) : out_(out), start_(section_start) {}

    bool Add(const ArchiveItem& item, wxString& error);
    // Writes the central directory and its end record.
    bool Finish(wxString& error);

private:
    struct CentralEntry {
        std::string name;
        std::uint16_t method = 0;
        std::uint16_t time = 0, date = 0;
        std::uint32_t crc = 0, compressed = 0, size = 0, offset = 0, attributes = 0;
    };

    static void PutSharedFields(std::string& out, const CentralEntry& entry);
    bool ReadData(const ArchiveItem& item, std::string& data, wxString& error);
    std::uint32_t SectionOffset() const { return static_cast<std::uint32_t>(out_.Position() - start_); }

    OutputFile& out_;
    std::int64_t start_;
    std::vector<CentralEntry> entries_;
};

}  // namespace pack
