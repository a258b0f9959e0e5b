/*
 * Compresses a buffer with one zlib call, sizing the output for the worst case first and then
 * trimming it to what was written.
 */
#include "tools/pack/ZlibDeflater.h"

#include <zlib.h>

namespace pack {

bool ZlibDeflater::Compress(const std::string& data, std::string& out, int level)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    out.assign(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                       level);
    if (rc != Z_OK) {
        // On failure the caller gets an empty out.
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

}  // namespace pack
