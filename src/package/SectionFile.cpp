/*
 * Wraps a raw POSIX descriptor with open, size, seek and reads that retry when interrupted.
 */
#include "package/SectionFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef O_BINARY
// On platforms without these flags they become 0, so the open call still compiles and simply
// leaves them out.
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

SectionFile& SectionFile::operator=(SectionFile&& other) noexcept
{
    // Self-assignment is skipped because Close would otherwise drop the descriptor before it could
    // be taken back.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

bool SectionFile::Open(const wxString& path)
{
    Close();
    fd_ = ::open(path.fn_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
    return fd_ >= 0;
}

void SectionFile::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int SectionFile::Release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int64_t SectionFile::Size() const
{
    struct stat info;
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool SectionFile::Seek(int64_t position)
{
    return fd_ >= 0 && position >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
}

long long SectionFile::ReadAt(int64_t position, void* buffer, std::size_t length)
{
    return Seek(position) ? Read(buffer, length) : -1;
}

long long SectionFile::Read(void* buffer, std::size_t length)
{
    if (fd_ < 0) return -1;
    for (;;) {
        auto got = ::read(fd_, buffer, length);
        // Only EINTR repeats the read; any other error returns -1 with errno set, and a short
        // count is returned as it is.
        if (got >= 0 || errno != EINTR) return got;
    }
}
