#include "package/GzipSectionReader.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kGzipMagic0 = 0x1F;
constexpr unsigned char kGzipMagic1 = 0x8B;

void StartMember(inflate_state& state)
{
    // A reset forgets the input cursor: the next member's bytes are already at hand.
    uint8_t* const next_in = state.next_in;
    const uint32_t avail_in = state.avail_in;
    isal_inflate_reset(&state);
    state.crc_flag = ISAL_GZIP;  // header parsed, CRC-32 and length checked
    state.next_in = next_in;
    state.avail_in = avail_in;
}

}  // namespace

GzipSectionReader::GzipSectionReader()
    : inflater_(new inflate_state), input_(new unsigned char[kInputChunk]), output_(new unsigned char[kOutputSize])
{
    isal_inflate_init(inflater_.get());
    inflater_->next_in = nullptr;
    inflater_->avail_in = 0;
}

GzipSectionReader::~GzipSectionReader() = default;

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
    const inflate_state& state = *inflater_;
    pass_through_ = !(state.avail_in >= 2 && state.next_in[0] == kGzipMagic0 && state.next_in[1] == kGzipMagic1);
    if (!pass_through_) StartMember(*inflater_);
    return true;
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
    inflater_->next_in = input_.get();
    inflater_->avail_in = static_cast<uint32_t>(got);
    return true;
}

bool GzipSectionReader::FillPassThrough()
{
    inflate_state& state = *inflater_;
    if (state.avail_in == 0 && !FillInput()) return false;
    out_len_ = std::min<std::size_t>(state.avail_in, kOutputSize);
    std::memcpy(output_.get(), state.next_in, out_len_);
    state.next_in += out_len_;
    state.avail_in -= static_cast<uint32_t>(out_len_);
    return true;
}

// After the end of one member: another member follows when the next input starts a gzip
// header; anything else after the stream (padding, garbage) ends it.
bool GzipSectionReader::StartNextMember()
{
    if (inflater_->avail_in == 0 && !FillInput()) return false;
    if (inflater_->next_in[0] != kGzipMagic0) return false;
    StartMember(*inflater_);
    return true;
}

// One call of the inflater into the empty output buffer.
void GzipSectionReader::Inflate()
{
    inflate_state& state = *inflater_;
    // The inflater keeps some input bits of its own, so it is called even when no input is left.
    const bool input_at_hand = state.avail_in > 0 || FillInput();
    state.next_out = output_.get();
    state.avail_out = kOutputSize;
    const uint32_t in_before = state.avail_in;
    const int result = isal_inflate(&state);
    out_len_ = kOutputSize - state.avail_out;
    if (result < 0) {
        damaged_ = true;  // a bad block, header or checksum
        ended_ = true;
    } else if (state.block_state == ISAL_BLOCK_FINISH) {
        if (!StartNextMember()) ended_ = true;
    } else if (out_len_ == 0 && (!input_at_hand || state.avail_in == in_before)) {
        damaged_ = true;  // no progress: the section ended inside the stream, or the input is stuck
        ended_ = true;
    }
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
    while (out_len_ == 0 && !ended_) Inflate();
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
