/*
 * O_NOFOLLOW makes open fail on a symbolic link at the final name instead of writing through it.
 */
#include "platform/SafeFile.h"

#include "platform/TextBytes.h"

#include <fcntl.h>

namespace platform {

bool CreateFileNoFollow(const wxString& path, wxFile* file)
{
    const int fd = open(BytesFromText(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    file->Attach(fd);
    return true;
}

}  // namespace platform
