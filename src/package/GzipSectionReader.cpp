#include "package/GzipSectionReader.h"

#include <algorithm>
#include <cstring>

GzipSectionReader::GzipSectionReader()
    : input_(new unsigned char[kInputChunk]), output_(new unsigned char[kOutputSize])
{
}

GzipSectionReader::~GzipSectionReader()
{
    if (stream_ok_) inflateEnd(&zs_);
}

bool GzipSectionReader::Open(const wxString& path, int32_t offset, int32_t size)
{
    if (offset < 0 || !file_.Open(path)) return false;
    const int64_t fileSize = file_.Size();
    if (fileSize < 0 || offset > fileSize) return false;
    // A size that runs past the file or is negative (a damaged trailer) is cut to what is there.
    input_left_ = std::min<int64_t>(std::max<int32_t>(size, 0), fileSize - offset);
    if (!file_.Seek(offset)) return false;

    if (!FillInput()) {
        ended_ = true;  // an empty section: no entries
        return true;
    }
    pass_through_ = !(zs_.avail_in >= 2 && input_[0] == 0x1F && input_[1] == 0x8B);
    if (!pass_through_) stream_ok_ = inflateInit2(&zs_, 16 + MAX_WBITS) == Z_OK;
    return pass_through_ || stream_ok_;
}

bool GzipSectionReader::FillInput()
{
    if (input_left_ <= 0) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(kInputChunk, input_left_));
    const long long got = file_.Read(input_.get(), want);
    if (got <= 0) {
        input_left_ = 0;
        return false;
    }
    input_left_ -= got;
    zs_.next_in = input_.get();
    zs_.avail_in = static_cast<uInt>(got);
    return true;
}

bool GzipSectionReader::FillPassThrough()
{
    if (zs_.avail_in == 0 && !FillInput()) return false;
    out_len_ = std::min<std::size_t>(zs_.avail_in, kOutputSize);
    std::memcpy(output_.get(), zs_.next_in, out_len_);
    zs_.next_in += out_len_;
    zs_.avail_in -= static_cast<uInt>(out_len_);
    return true;
}

// After the end of one member: another member follows when the next input starts a gzip
// header; anything else after the stream (padding, garbage) ends it.
bool GzipSectionReader::StartNextMember()
{
    if (zs_.avail_in == 0 && !FillInput()) return false;
    if (zs_.next_in[0] != 0x1F) return false;
    return inflateReset(&zs_) == Z_OK;
}

// Refills the output buffer; false at the end of the stream.
bool GzipSectionReader::Fill()
{
    out_pos_ = out_len_ = 0;
    if (ended_) return false;
    if (pass_through_) {
        if (!FillPassThrough()) ended_ = true;
        return !ended_;
    }
    while (out_len_ == 0 && !ended_) {
        if (zs_.avail_in == 0 && !FillInput()) {
            damaged_ = true;  // the section ended inside the stream
            ended_ = true;
            break;
        }
        zs_.next_out = output_.get();
        zs_.avail_out = kOutputSize;
        const uInt inBefore = zs_.avail_in;
        const int ret = inflate(&zs_, Z_NO_FLUSH);
        out_len_ = kOutputSize - zs_.avail_out;
        if (ret == Z_STREAM_END) {
            if (!StartNextMember()) ended_ = true;
        } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && zs_.avail_in == 0)) {
            damaged_ = true;
            ended_ = true;
        } else if (out_len_ == 0 && zs_.avail_in == inBefore && zs_.avail_in != 0) {
            damaged_ = true;  // no progress with input at hand: never loop on it
            ended_ = true;
        }
    }
    return out_len_ > 0;
}

std::size_t GzipSectionReader::Read(void* buffer, std::size_t length)
{
    auto* dst = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        if (out_pos_ == out_len_ && !Fill()) break;
        const std::size_t n = std::min(length - done, out_len_ - out_pos_);
        std::memcpy(dst + done, output_.get() + out_pos_, n);
        out_pos_ += n;
        done += n;
    }
    return done;
}

std::size_t GzipSectionReader::Skip(std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        if (out_pos_ == out_len_ && !Fill()) break;
        const std::size_t n = std::min(length - done, out_len_ - out_pos_);
        out_pos_ += n;
        done += n;
    }
    return done;
}
