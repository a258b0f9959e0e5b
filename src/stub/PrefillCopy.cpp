/*
 * Makes a private copy of a given file in the temporary folder and deletes that copy when the
 * object is destroyed. Make opens the source, creates a uniquely named file from a pattern,
 * records its path and streams the bytes across with CopyAll. The destructor unlinks whatever path
 * was recorded, including a copy that a failed Make left half written.
 */
#include "stub/PrefillCopy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace stub {

namespace {

std::string TempFolder()
{
    // TMPDIR is used only when it is set and non-empty; otherwise the folder is /tmp.
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

bool CopyAll(int from, int to)
{
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked, so the rest of the chunk is written from offset
        // done; a write of zero bytes counts as failure, which keeps the loop from spinning.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
    }
}

}  // namespace

PrefillCopy::~PrefillCopy()
{
    if (!path_.empty()) unlink(path_.c_str());
}

bool PrefillCopy::Make(const std::string& source, std::string& error)
{
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        error = "cannot read the pre-fill file " + source + ": " + std::strerror(errno);
        return false;
    }
    std::string pattern = TempFolder() + "/tarnwick-prefill-XXXXXX";
    const int to = mkostemp(pattern.data(), O_CLOEXEC);  // mkostemp creates it with mode 0600
    if (to < 0) {
        error = "cannot create a temporary file in " + TempFolder() + ": " + std::strerror(errno);
        close(from);
        return false;
    }
    // Recorded before copying, so that the destructor also removes the file when the copy below
    // fails.
    path_ = pattern;
    const bool copied = CopyAll(from, to);
    close(from);
    if (close(to) != 0 || !copied) {
        error = "cannot copy the pre-fill file " + source;
        return false;
    }
    return true;
}

}  // namespace stub
