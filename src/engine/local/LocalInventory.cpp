/*
 * Lists the size and SHA-256 of the requested files below a package folder. Each path's parent
 * folder is checked through the ConfinedFolder once and the result is cached. A missing parent
 * leaves the path out. A blocked parent, a name that is not a regular file, or an empty digest is
 * listed with kNotAPlainFile.
 */
#include "engine/local/LocalInventory.h"

#include "engine/base/PackageInventory.h"
#include "platform/ConfinedFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

const char kNotAPlainFile[] = "not-a-plain-file";

namespace {

enum class Way { Clear, Missing, Blocked };

// Whether the folders on the way to path are plain folders (cached per folder).
Way WayTo(const platform::ConfinedFolder& root, const wxString& path, std::map<wxString, Way>& seen)
{
    // Only the folder before the last slash is checked, e.g. "app/lib" for "app/lib/x.php". A name
    // without a slash lies in the root and counts as clear.
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND) return Way::Clear;
    const wxString folder = path.Left(static_cast<size_t>(slash));
    const auto known = seen.find(folder);
    if (known != seen.end()) return known->second;
    platform::TreeFailure failure;
    Way way = Way::Clear;
    // ENOENT means there is nothing to list; any other failure marks the way as blocked.
    if (!root.IsFolder(folder, &failure)) way = failure.error_number == ENOENT ? Way::Missing : Way::Blocked;
    seen[folder] = way;
    return way;
}

}  // namespace

file_inventory LocalInventory(const platform::ConfinedFolder& folder, const wxString& package,
                              const std::set<wxString>& paths, const std::function<bool()>& keep_going)
{
    file_inventory present;
    std::map<wxString, Way> ways;
    for (const wxString& path : paths) {
        if (keep_going && !keep_going()) break;
        const Way way = WayTo(folder, package + path, ways);
        if (way == Way::Missing) continue;
        if (way == Way::Blocked) {
            present[path] = {0, kNotAPlainFile};
            continue;
        }
        struct stat info {};
        const wxString full = folder.Root() + package + path;
        // lstat does not follow a link, so a link at the name itself lands in the not-plain case.
        // A name that has gone is left out.
        if (lstat(full.fn_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode)) {
            present[path] = {0, kNotAPlainFile};
            continue;
        }
        std::string digest = FileSha256(full);
        present[path] = {static_cast<std::uint64_t>(info.st_size), digest.empty() ? kNotAPlainFile : digest};
    }
    return present;
}
