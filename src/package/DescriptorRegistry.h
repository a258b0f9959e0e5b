#pragma once
// libtar's and zziplib's I/O callbacks receive only a file descriptor. Each open reader
// registers itself under its own descriptor here, so the callbacks find the reader (and with
// it the section's offset and size) without any process-wide "current section": several
// readers over the same file can be open at once on different threads.
#include <mutex>
#include <unordered_map>

template <typename T>
class DescriptorRegistry {
public:
    void Add(int fd, T* owner)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        owners_[fd] = owner;
    }
    void Remove(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        owners_.erase(fd);
    }
    // The reader registered under fd, or null.
    T* Find(int fd) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = owners_.find(fd);
        return it == owners_.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<int, T*> owners_;
};
