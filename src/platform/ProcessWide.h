#pragma once
// A value that any thread of the process may read and the controlling thread sets (the FTP over
// TLS and SSH settings that the upload pool's connections and the folder browser's worker pick
// up when they connect). Guarded by a lock. Kept in an object that is never destroyed, since a
// worker may still read it while the program ends.
#include <mutex>

namespace platform {

template <class T>
class ProcessWide {
public:
    // Sets the value; returns the one it replaces.
    T Exchange(const T& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        T previous = value_;
        value_ = value;
        return previous;
    }

    T Get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace platform
