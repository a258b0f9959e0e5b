#include "ftp/SshSettings.h"

#include "platform/ProcessWide.h"

namespace {

// Never destroyed: a detached worker may still set up a connection while the process exits.
platform::ProcessWide<SshSettings>& Shared()
{
    static auto* shared = new platform::ProcessWide<SshSettings>;
    return *shared;
}

}  // namespace

SshSettings SetSshSettings(const SshSettings& settings)
{
    return Shared().Exchange(settings);
}

SshSettings GetSshSettings()
{
    return Shared().Get();
}
