/*
 * Picks the driver program to start and returns at the first source that yields one. When the
 * environment variable is set, a bad value is an error rather than a reason to try the next
 * source.
 */
#include "stub/DriverLocator.h"

#include <cstdlib>

#include <unistd.h>

#include "stub/EmbeddedDriver.h"

namespace stub {

namespace {

bool Runnable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path with no "/" lies in the current folder: "setup" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

bool DriverLocator::Locate(const std::string& installation, std::string& driver, std::string& error)
{
    if (const char* named = std::getenv("TARNWICK_DRIVER"); named && *named) {
        driver = named;
        if (Runnable(driver)) return true;
        error = "TARNWICK_DRIVER names " + driver + ", which is not a program that can be started";
        return false;
    }
    // Only Absent falls through to the neighbouring file; a damaged or unwritable embedded driver
    // ends the search with its error.
    switch (EmbeddedDriver::Unpack(installation, driver, error)) {
        case EmbeddedDriver::Result::Ready: return true;
        case EmbeddedDriver::Result::Failed: return false;
        case EmbeddedDriver::Result::Absent: break;
    }
    driver = FolderOf(installation) + "/tarnwick-driver";
    if (Runnable(driver)) return true;
    error = "this installer carries no driver and there is no tarnwick-driver beside it";
    return false;
}

}  // namespace stub
