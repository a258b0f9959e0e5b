#pragma once
// One entry of a package archive as the readers hand it out: a record of fixed-size fields that
// NextEntry fills. The upload copies it into its work items; the local installation reads it.
#include <cstdint>

struct archive_entry {
    // Path inside the archive, '/' as separator, a folder ends with '/'. NUL-terminated.
    char name[1024];
    // Tar only: directory-listing form ("-rwxr-xr-t"), a blank and a NUL. The tenth character is
    // 't' or 'T' exactly when the sticky bit is set: the package's mark for a custom permission.
    char type_and_permissions[12];
    // Tar only: the low nine mode bits as octal digits ("644"). Empty for zip.
    char permission_digits[12];
    int32_t size;  // uncompressed size of the entry's data in bytes

    archive_entry() { Clear(); }
    void Clear();
    // Fills both mode texts from a full mode (file type bits and permission bits, as in st_mode).
    void SetModeTexts(uint32_t mode);
    // Copies name, cut to fit the field.
    void SetName(const char* text, std::size_t length);
};
