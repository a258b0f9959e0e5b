#pragma once
// The installation executable being written: a binary file opened for writing that knows its
// current position (the section offsets of the trailer) and closes itself.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/pack/ByteSink.h"

namespace pack {

class OutputFile : public ByteSink {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    bool Open(const std::string& path);  // creates or truncates
    using ByteSink::Write;
    bool Write(const char* data, std::size_t size) override;
    std::int64_t Position() const { return position_; }
    // Flushes and closes; false when any write or the close failed.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    std::int64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace pack
