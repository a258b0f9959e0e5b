#pragma once
// Supplies the bytes of one PutFile upload. Called by CCurlClient on the thread that runs the
// upload (the upload pool's file reader is the implementation the program uses).
#include <cstddef>
#include <cstdint>

class CUploadSource {
public:
    virtual ~CUploadSource() = default;

    // How many bytes the source has handed out so far. Once it is not 0 a failed upload is not
    // tried again: the stream cannot be rewound, so a retry would send a truncated file.
    virtual std::int64_t BytesRead() = 0;
    // Fills buffer with at most size * count bytes and returns how many it gave; 0 at the end,
    // CURL_READFUNC_ABORT to stop the upload (it then ends with result 42).
    virtual std::size_t Read(void* buffer, std::size_t size, std::size_t count) = 0;
};
