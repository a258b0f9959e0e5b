#include "ftp/SshSettings.h"

#include <mutex>

namespace {

// Never destroyed: a detached worker may still set up a connection while the process exits.
struct SharedSsh {
    std::mutex mutex;
    SshSettings settings;
};
SharedSsh& Shared()
{
    static SharedSsh* shared = new SharedSsh;
    return *shared;
}

}  // namespace

SshSettings SetSshSettings(const SshSettings& settings)
{
    SharedSsh& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    SshSettings previous = shared.settings;
    shared.settings = settings;
    return previous;
}

SshSettings GetSshSettings()
{
    SharedSsh& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.settings;
}
