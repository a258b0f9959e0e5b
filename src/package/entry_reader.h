#pragma once
// The data stream of the current entry of an archive. The archive owns it; it stays valid until
// the archive's next NextEntry, CloseSection or destruction. Same thread as its archive.
#include <cstddef>

class entry_reader {
public:
    virtual ~entry_reader() = default;
    // Copies up to length bytes of the entry's data into buffer; 0 at the end of the data (or
    // when the archive is damaged there).
    virtual std::size_t Read(void* buffer, std::size_t length) = 0;
};
