#pragma once
// A system-wide named semaphore: the stub creates one and waits on it, the driver opens the
// existing one and releases it once. POSIX named semaphores here; the name is given without
// any platform prefix ("package_tarnwick_semaphore").
#include <chrono>
#include <string>

namespace platform {

class NamedSemaphore {
public:
    // Creates the semaphore with a count of zero (replacing a stale one of the same name).
    static NamedSemaphore Create(const std::string& name);
    // Opens an existing semaphore; IsOpen() is false when none of that name exists.
    static NamedSemaphore Open(const std::string& name);

    NamedSemaphore(NamedSemaphore&& other) noexcept;
    NamedSemaphore& operator=(NamedSemaphore&& other) noexcept;
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;
    ~NamedSemaphore();  // closes the handle; the creator also removes the name

    bool IsOpen() const { return handle_ != nullptr; }
    bool Release();                                  // count + 1
    bool Wait(std::chrono::milliseconds timeout);    // true when it was released in time
    int Value() const;                               // current count, -1 when closed

private:
    NamedSemaphore(void* handle, std::string name, bool owner);
    void* handle_ = nullptr;
    std::string name_;
    bool owner_ = false;
};

// The driver's side: open the named semaphore, release it once and close it. Nothing happens
// when no semaphore of that name exists. Always true.
bool ReleaseNamedSemaphore(const std::string& name);

}  // namespace platform
