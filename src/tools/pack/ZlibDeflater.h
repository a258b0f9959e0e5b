#pragma once
// One-shot zlib (RFC 1950) compression of a buffer held in memory: blob items of the item file
// and section 1 (the compressed description). Streams of archives use GzipStream instead.
#include <string>

namespace pack {

class ZlibDeflater {
public:
    // Compresses data (best compression unless a zlib level is given); false only when zlib
    // fails (out of memory).
    static bool Compress(const std::string& data, std::string& out, int level = 9);
};

}  // namespace pack
