/*
 * Wraps a stdio file opened for binary writing and counts the bytes written, so Position gives the
 * offset of the next write.
 */
#include "tools/pack/OutputFile.h"

namespace pack {

OutputFile::~OutputFile()
{
    if (file_) std::fclose(file_);
}

bool OutputFile::Open(const std::string& path)
{
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "wb");
    position_ = 0;
    // failed_ is sticky: after one short write, every later Write refuses and Close reports false.
    failed_ = file_ == nullptr;
    return file_ != nullptr;
}

bool OutputFile::Write(const char* data, std::size_t size)
{
    if (!file_ || failed_) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return false;
    }
    position_ += static_cast<std::int64_t>(size);
    return true;
}

bool OutputFile::Close()
{
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

}  // namespace pack
