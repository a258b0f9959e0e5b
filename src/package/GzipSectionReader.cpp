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

GzipSectionReader::GzipSectionReader() : inflater_(new inflate_state), input_(new unsigned char[kInputChunk])
{
    isal_inflate_init(inflater_.get());
    inflater_->next_in = nullptr;
    inflater_->avail_in = 0;
}

GzipSectionReader::~GzipSectionReader()
{
    if (!producer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    producer_.join();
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

// After the end of one member: another member follows when the next input starts a gzip
// header; anything else after the stream (padding, garbage) ends it.
bool GzipSectionReader::StartNextMember()
{
    if (inflater_->avail_in == 0 && !FillInput()) return false;
    if (inflater_->next_in[0] != kGzipMagic0) return false;
    StartMember(*inflater_);
    return true;
}

std::size_t GzipSectionReader::Produce(unsigned char* dst, std::size_t capacity)
{
    inflate_state& state = *inflater_;
    if (pass_through_) {
        if (state.avail_in == 0 && !FillInput()) {
            ended_ = true;
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(state.avail_in, capacity);
        std::memcpy(dst, state.next_in, n);
        state.next_in += n;
        state.avail_in -= static_cast<uint32_t>(n);
        return n;
    }
    // The inflater keeps some input bits of its own, so it is called even when no input is left.
    const bool input_at_hand = state.avail_in > 0 || FillInput();
    state.next_out = dst;
    state.avail_out = static_cast<uint32_t>(capacity);
    const uint32_t in_before = state.avail_in;
    const int result = isal_inflate(&state);
    const std::size_t produced = capacity - state.avail_out;
    if (result < 0) {
        damaged_ = true;  // a bad block, header or checksum
        ended_ = true;
    } else if (state.block_state == ISAL_BLOCK_FINISH) {
        if (!StartNextMember()) ended_ = true;
    } else if (produced == 0 && (!input_at_hand || state.avail_in == in_before)) {
        damaged_ = true;  // no progress: the section ended inside the stream, or the input is stuck
        ended_ = true;
    }
    return produced;
}

// The read-ahead thread: fills free blocks until the stream ends or the reader goes.
void GzipSectionReader::ReadAhead()
{
    for (;;) {
        std::unique_ptr<unsigned char[]> block;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !free_.empty() || stop_; });
            if (stop_) return;
            block = std::move(free_.back());
            free_.pop_back();
        }
        std::size_t length = 0;
        while (length < kBlockSize && !ended_) length += Produce(block.get() + length, kBlockSize - length);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_.push_back(Block{std::move(block), length});
            all_produced_ = ended_;
        }
        changed_.notify_all();
        if (ended_) return;
    }
}

// Takes the next block of the read-ahead thread (started on the first call); false at the end
// of the stream.
bool GzipSectionReader::Fill()
{
    out_pos_ = out_len_ = 0;
    if (!producer_.joinable()) {
        if (ended_) return false;  // an empty section
        for (int i = 0; i < kBlocks; ++i) free_.emplace_back(new unsigned char[kBlockSize]);
        producer_ = std::thread(&GzipSectionReader::ReadAhead, this);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || all_produced_; });
    if (ready_.empty()) return false;
    if (current_) free_.push_back(std::move(current_));
    current_ = std::move(ready_.front().data);
    out_len_ = ready_.front().length;
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return out_len_ > 0;
}

std::size_t GzipSectionReader::Read(void* buffer, std::size_t length)
{
    auto* dst = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        if (out_pos_ == out_len_ && !Fill()) break;
        const std::size_t n = std::min(length - done, out_len_ - out_pos_);
        std::memcpy(dst + done, current_.get() + out_pos_, n);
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
