#pragma once
// A gzip (RFC 1952) compressor in front of another sink: the tar sections are written through
// it entry by entry, so no section is ever held in memory whole.
#include <zlib.h>

#include "tools/pack/ByteSink.h"

namespace pack {

class GzipStream : public ByteSink {
public:
    explicit GzipStream(ByteSink& target);
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;
    ~GzipStream() override;

    using ByteSink::Write;
    bool Write(const char* data, std::size_t size) override;
    // Ends the gzip member (trailer with CRC and size). Nothing may be written afterwards.
    bool Finish();

private:
    bool Pump(int flush);

    ByteSink& target_;
    z_stream stream_{};
    bool ready_ = false;
};

}  // namespace pack
