#pragma once
// Where the packager's writers put their bytes: the output file itself or a gzip stream in
// front of it. A false result means the bytes are lost and the build must stop.
#include <cstddef>
#include <string>

namespace pack {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const char* data, std::size_t size) = 0;
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
};

}  // namespace pack
