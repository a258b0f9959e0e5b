#pragma once
// CMemoryUploadSource: the bytes of one PutFile upload held in memory (a small archive file read
// ahead of its turn), handed out in chunks no larger than the chunk limit. Once bytes are handed
// out a failed upload is not tried again, as with the archive's stream.
#include "ftp/UploadSource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

class CMemoryUploadSource : public CUploadSource {
public:
    CMemoryUploadSource(std::string bytes, std::size_t chunk_limit) : bytes_(std::move(bytes)), chunk_limit_(chunk_limit) {}

    std::int64_t BytesRead() override { return static_cast<std::int64_t>(offset_); }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        const std::size_t got = std::min({chunk_limit_, size * count, bytes_.size() - offset_});
        std::memcpy(buffer, bytes_.data() + offset_, got);
        offset_ += got;
        return got;
    }

private:
    const std::string bytes_;
    const std::size_t chunk_limit_;
    std::size_t offset_ = 0;
};
