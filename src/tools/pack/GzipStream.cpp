/*
 * Compresses everything written to it into one gzip member and passes the output to the target
 * sink in chunks of up to 64 KiB. After Finish, or when setup failed, ready_ is false and every
 * Write returns false.
 */
#include "tools/pack/GzipStream.h"

#include <algorithm>

namespace pack {

namespace {
constexpr int kGzipWindowBits = 15 + 16;  // 16 asks zlib for the gzip wrapper
constexpr std::size_t kOutputChunk = 64 * 1024;
}  // namespace

GzipStream::GzipStream(ByteSink& target) : target_(target)
{
    // Window bits of 31 select a 32 KiB window with the gzip wrapper, at the highest compression
    // level.
    ready_ = deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream()
{
    if (ready_) deflateEnd(&stream_);
}

bool GzipStream::Write(const char* data, std::size_t size)
{
    while (ready_ && size > 0) {
        // avail_in is 32 bits wide; feed huge buffers in slices.
        const std::size_t slice = std::min<std::size_t>(size, 1u << 30);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(slice);
        if (!Pump(Z_NO_FLUSH)) return false;
        data += slice;
        size -= slice;
    }
    return ready_;
}

bool GzipStream::Finish()
{
    if (!ready_) return false;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    const bool ok = Pump(Z_FINISH);
    deflateEnd(&stream_);
    ready_ = false;
    return ok;
}

bool GzipStream::Pump(int flush)
{
    char out[kOutputChunk];
    for (;;) {
        stream_.next_out = reinterpret_cast<Bytef*>(out);
        stream_.avail_out = sizeof out;
        const int rc = deflate(&stream_, flush);
        if (rc == Z_STREAM_ERROR) return false;
        const std::size_t produced = sizeof out - stream_.avail_out;
        if (produced > 0 && !target_.Write(out, produced)) return false;
        // Without a flush, deflate is done when all input is taken and output room is left over; a
        // full buffer means more output may be pending, so the loop runs again. With Z_FINISH it
        // runs until Z_STREAM_END.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0))
            return true;
    }
}

}  // namespace pack
