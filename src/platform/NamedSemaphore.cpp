/*
 * Wraps a POSIX named semaphore behind an opaque handle. Create makes a fresh one and owns its
 * name, while Open attaches to an existing one without owning it. The owner flag decides whether
 * closing also unlinks the name. Moves hand over both handle and ownership and clear them in the
 * source, so a moved-from object closes and unlinks nothing.
 */
#include "platform/NamedSemaphore.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>

namespace platform {

namespace {

std::string PosixName(const std::string& name) { return "/" + name; }

sem_t* AsSem(void* handle) { return static_cast<sem_t*>(handle); }

}  // namespace

NamedSemaphore::NamedSemaphore(void* handle, std::string name, bool owner)
    : handle_(handle), name_(std::move(name)), owner_(owner)
{
}

NamedSemaphore NamedSemaphore::Create(const std::string& name)
{
    // A stub that crashed may have left the name behind with a count of one or more.
    sem_unlink(PosixName(name).c_str());
    // O_EXCL with a starting count of 0 makes creation fail rather than reuse a name that another
    // process made in between.
    sem_t* sem = sem_open(PosixName(name).c_str(), O_CREAT | O_EXCL, 0600, 0);
    // A failed object keeps the name but owns nothing, so its destructor unlinks nothing.
    if (sem == SEM_FAILED) return NamedSemaphore(nullptr, name, false);
    return NamedSemaphore(sem, name, true);
}

NamedSemaphore NamedSemaphore::Open(const std::string& name)
{
    sem_t* sem = sem_open(PosixName(name).c_str(), 0);
    if (sem == SEM_FAILED) return NamedSemaphore(nullptr, name, false);
    return NamedSemaphore(sem, name, false);
}

NamedSemaphore::NamedSemaphore(NamedSemaphore&& other) noexcept
    : handle_(other.handle_), name_(std::move(other.name_)), owner_(other.owner_)
{
    other.handle_ = nullptr;
    other.owner_ = false;
}

NamedSemaphore& NamedSemaphore::operator=(NamedSemaphore&& other) noexcept
{
    if (this != &other) {
        // Close what this object holds; calling the destructor here would also end name_.
        if (handle_) sem_close(AsSem(handle_));
        if (owner_) sem_unlink(PosixName(name_).c_str());
        handle_ = other.handle_;
        name_ = std::move(other.name_);
        owner_ = other.owner_;
        other.handle_ = nullptr;
        other.owner_ = false;
    }
    return *this;
}

NamedSemaphore::~NamedSemaphore()
{
    if (handle_) sem_close(AsSem(handle_));
    if (owner_) sem_unlink(PosixName(name_).c_str());
    handle_ = nullptr;
    owner_ = false;
}

bool NamedSemaphore::Release() { return handle_ && sem_post(AsSem(handle_)) == 0; }

bool NamedSemaphore::Wait(std::chrono::milliseconds timeout)
{
    if (!handle_) return false;
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    // Builds an absolute CLOCK_REALTIME deadline. With tv_nsec 900000000 and a 1500 ms timeout, ns
    // is 1400000000, so tv_sec gains 2 and tv_nsec becomes 400000000.
    auto ns = deadline.tv_nsec + (timeout.count() % 1000) * 1000000L;
    deadline.tv_sec += timeout.count() / 1000 + ns / 1000000000L;
    deadline.tv_nsec = ns % 1000000000L;
    for (;;) {
        if (sem_timedwait(AsSem(handle_), &deadline) == 0) return true;
        // A signal restarts the wait against the same deadline; a timeout or any other error
        // returns false.
        if (errno != EINTR) return false;
    }
}

int NamedSemaphore::Value() const
{
    int value = -1;
    if (handle_) sem_getvalue(AsSem(handle_), &value);
    return value;
}

bool ReleaseNamedSemaphore(const std::string& name)
{
    // When no semaphore of that name exists, IsOpen is false and nothing is posted; whether
    // Release succeeds does not change the result.
    NamedSemaphore sem = NamedSemaphore::Open(name);
    if (sem.IsOpen()) sem.Release();
    return true;
}

}  // namespace platform
