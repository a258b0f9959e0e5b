#pragma once
// A file descriptor opened read-only in binary mode, closed on destruction. The archive readers
// hand raw descriptors to libtar and zziplib, whose callbacks only ever see the number; every
// other read of the installation executable goes through this class as well.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class SectionFile {
public:
    SectionFile() = default;
    explicit SectionFile(const wxString& path) { Open(path); }
    SectionFile(SectionFile&& other) noexcept : fd_(other.Release()) {}
    SectionFile& operator=(SectionFile&& other) noexcept;
    SectionFile(const SectionFile&) = delete;
    SectionFile& operator=(const SectionFile&) = delete;
    ~SectionFile() { Close(); }

    bool Open(const wxString& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Gives up ownership of the descriptor.
    int Release();

    // Size of the file in bytes, -1 on failure.
    int64_t Size() const;
    // Moves the descriptor's position; false on failure.
    bool Seek(int64_t position);
    // Reads up to length bytes at position (the descriptor's position moves); the count read,
    // 0 at the end of the file, -1 on failure. Retries interrupted reads.
    long long ReadAt(int64_t position, void* buffer, std::size_t length);
    // Reads up to length bytes at the current position, with the same results.
    long long Read(void* buffer, std::size_t length);

private:
    int fd_ = -1;
};
