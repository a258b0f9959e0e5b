#pragma once
// Writes a POSIX ustar archive into a sink (a GzipStream for the package sections). Names longer
// than the 100-byte name field use the ustar prefix field when the name splits at a '/' into
// parts that fit, and a GNU long-name header otherwise; long link targets use a GNU long-link
// header. Modes keep the set-id and sticky bits (the sticky bit marks a custom permission).
#include <string>

#include <wx/string.h>

#include "tools/pack/ArchiveItem.h"
#include "tools/pack/ByteSink.h"

namespace pack {

class TarWriter {
public:
    explicit TarWriter(ByteSink& sink) : sink_(sink) {}

    // Adds one entry; a file's data is read from item.disk_path, or taken from data when given.
    bool Add(const ArchiveItem& item, wxString& error, const std::string* data = nullptr);
    // Writes the two zero blocks that end the archive.
    bool Finish(wxString& error);

private:
    bool WriteHeader(const ArchiveItem& item, wxString& error);
    bool WriteLongHeader(char type, const std::string& text, wxString& error);
    bool WriteFileData(const ArchiveItem& item, const std::string* data, wxString& error);
    bool Pad(std::int64_t size);

    ByteSink& sink_;
};

}  // namespace pack
