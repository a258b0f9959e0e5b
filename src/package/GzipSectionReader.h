#pragma once
// Decompressed reading of a gzip stream that lies inside a section of a file. Compressed input
// is taken in chunks of at most 65536 bytes, each cut at the section's end, so nothing after
// the section (the next section, the trailer) is ever fed to the inflater (ISA-L's, which reads
// the archive several times faster than zlib; the archive is read once to check it and once to
// write it). Each member's CRC-32 and length are checked. Members that follow each other inside
// the section are read as one stream, as gzip does; a section that does not start with the gzip
// magic is passed through unchanged, as zlib's gzip reader does.
//
// A read-ahead thread of the reader's own inflates into a few blocks of 256 KB while the caller
// writes out what it has read (as tar does with gzip in a second process).
// Owned by one tar reader and used on its thread only (the read-ahead thread is its own).
#include "package/SectionFile.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct inflate_state;

class GzipSectionReader {
public:
    GzipSectionReader();
    ~GzipSectionReader();
    GzipSectionReader(const GzipSectionReader&) = delete;
    GzipSectionReader& operator=(const GzipSectionReader&) = delete;

    // Opens path and prepares to read the section [offset, offset + size). False when the file
    // cannot be opened or the section does not start inside it.
    bool Open(const wxString& path, int32_t offset, int32_t size);
    // The descriptor of the open file (the key under which libtar's callbacks find this reader).
    int fd() const { return file_.fd(); }

    // Copies up to length decompressed bytes; fewer only at the end of the stream or on damage.
    std::size_t Read(void* buffer, std::size_t length);
    // Discards up to length decompressed bytes; the count discarded.
    std::size_t Skip(std::size_t length);
    // True when the stream was damaged or cut short (rather than ending cleanly).
    bool Damaged() const { return damaged_; }

private:
    struct Block {
        std::unique_ptr<unsigned char[]> data;
        std::size_t length = 0;
    };

    bool Fill();
    bool FillInput();
    bool StartNextMember();
    // Read-ahead thread: Produce decompresses (or copies) up to capacity bytes into dst.
    void ReadAhead();
    std::size_t Produce(unsigned char* dst, std::size_t capacity);

    static constexpr std::size_t kInputChunk = 65536;
    static constexpr std::size_t kBlockSize = 262144;
    static constexpr int kBlocks = 3;  // besides the one being read

    // Read by Open, then by the read-ahead thread only.
    SectionFile file_;
    int64_t input_left_ = 0;  // section bytes not yet read from the file
    bool pass_through_ = false;
    bool ended_ = false;
    std::atomic<bool> damaged_{false};
    std::unique_ptr<inflate_state> inflater_;  // about 20 KB of tables
    std::unique_ptr<unsigned char[]> input_;

    std::thread producer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> ready_;                             // inflated, in stream order
    std::vector<std::unique_ptr<unsigned char[]>> free_;  // for the read-ahead thread to fill
    bool all_produced_ = false;                           // ready_ holds the end of the stream
    bool stop_ = false;

    // The caller's side.
    std::unique_ptr<unsigned char[]> current_;  // the block being read
    std::size_t out_pos_ = 0;
    std::size_t out_len_ = 0;
};
