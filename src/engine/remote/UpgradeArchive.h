#pragma once
// The small archive an upgrade sends in archive mode: the new and changed files of the package
// (and the new copies of kept configuration files, under their own names), as a gzip-compressed
// POSIX ustar archive in a private temporary file, removed again with the object. Entry names
// keep the package archive's form (a top folder, then the path below the package folder), so the
// unpack helper and its checks treat it as they treat the package. Runs on the worker's thread.
#include "package/section_table.h"

#include <wx/string.h>

#include <cstdint>

class entry_reader;

class CUpgradeArchive {
public:
    CUpgradeArchive() = default;
    ~CUpgradeArchive();
    CUpgradeArchive(const CUpgradeArchive&) = delete;
    CUpgradeArchive& operator=(const CUpgradeArchive&) = delete;

    bool Open();
    // name: the entry's name, a folder's ending in "/"; false for a name ustar cannot carry.
    bool AddFolder(const wxString& name);
    // Adds size bytes of data (all of it must read) with the permission bits mode.
    bool AddFile(const wxString& name, entry_reader& data, std::int64_t size, unsigned mode);
    // Ends the archive; its file is then the section Section() describes.
    bool Close();
    section_table Section() const;
    // The bytes of the files in it.
    std::int64_t Unpacked() const { return unpacked_; }

    // True for a name that fits a ustar header (name and prefix split at a "/").
    static bool NameFits(const wxString& name);

private:
    bool Header(const std::string& name, char type, std::int64_t size, unsigned mode);
    bool Write(const void* bytes, unsigned length);

    void* gz_ = nullptr;  // zlib's gzFile
    wxString path_;
    std::int64_t unpacked_ = 0;
    bool failed_ = false;
};
