#pragma once
// One running process per key: the first process to take the lock of a key holds it until the
// object goes or the process ends (a crash included, so no stale lock is left behind); a second
// process sees it busy. An advisory lock (flock) on a small file in the given folder, which
// stays there. The driver keys it by its installation executable, so that a second copy started
// for the same file does not open a second wizard on the same folder and log.
#include <wx/string.h>

namespace platform {

class InstanceLock {
public:
    InstanceLock(const wxString& folder, const wxString& key);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Another process (or another lock object) holds the lock of this key. False too when the
    // lock file cannot be made: that must not stop an installation.
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace platform
