#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
// FNV-1a over the key's UTF-8 bytes: a file name of fixed length for any path.
std::uint64_t KeyHash(const wxString& key)
{
    std::uint64_t hash = 14695981039346656037ull;
    const wxScopedCharBuffer bytes = key.utf8_str();
    for (size_t i = 0; i < bytes.length(); ++i) {
        hash ^= static_cast<unsigned char>(bytes.data()[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}
}  // namespace

InstanceLock::InstanceLock(const wxString& folder, const wxString& key)
{
    char name[64];
    std::snprintf(name, sizeof name, "/.tarnwick-running-%016llx", static_cast<unsigned long long>(KeyHash(key)));
    const wxString path = folder + name;
    fd_ = ::open(path.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // Each open file description carries its own flock, so two objects in one process exclude
    // each other as two processes do.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        busy_ = errno == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
