#pragma once
// SHA-256 of a byte stream (OpenSSL). The packager stamps the carried driver with it and the
// stub checks the unpacked driver against it before running it.
#include <array>
#include <cstddef>
#include <string>

namespace stub {

class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void Update(const void* data, std::size_t size);
    Digest Finish();

    static std::string Hex(const Digest& digest) { return Hex(digest.data(), digest.size()); }
    // Lower-case hex digits of any digest (the packager's MD5 sums too).
    static std::string Hex(const unsigned char* bytes, std::size_t size);
    // Digest of a whole file; false when it cannot be read.
    static bool OfFile(const std::string& path, Digest& digest);

private:
    void* context_;
};

}  // namespace stub
