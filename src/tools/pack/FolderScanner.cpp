/*
 * Lists a folder tree as archive items and lets named entries have their modes replaced. Scan
 * checks that the root is a folder and hands it to ScanFolder. ScanFolder reads and sorts each
 * folder's names, turns each into an item with Describe and descends into a subfolder right after
 * pushing the folder's own item, so a folder always comes before its contents. ApplyModes works on
 * the finished list.
 */
#include "tools/pack/FolderScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pack {

namespace {

// The largest signed 32-bit value, 2147483647 bytes; a file one byte larger, 2 GiB, is refused.
constexpr std::int64_t kMaxEntrySize = std::numeric_limits<std::int32_t>::max();

std::string SystemError() { return std::strerror(errno); }

bool ListFolder(const std::string& path, std::vector<std::string>& names, wxString& error)
{
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        error = wxString::Format("cannot read the folder %s: %s", path, SystemError());
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // Sorting by byte value makes the order independent of the order in which readdir returns
    // names.
    std::sort(names.begin(), names.end());
    return true;
}

bool ReadLink(const std::string& path, std::string& target, wxString& error)
{
    std::string buffer(4096, '\0');
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    // A result that fills the whole buffer may have been cut short, so it is refused rather than
    // stored truncated.
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        error = wxString::Format("cannot read the link %s", path);
        return false;
    }
    target.assign(buffer.data(), static_cast<std::size_t>(length));
    return true;
}

bool Describe(const std::string& path, const std::string& name, ArchiveItem& item, wxString& error)
{
    struct stat st {};
    // lstat describes a link itself rather than its target, so links stay links and the scan never
    // descends through them.
    if (lstat(path.c_str(), &st) != 0) {
        error = wxString::Format("cannot read %s: %s", path, SystemError());
        return false;
    }
    item.name = name;
    item.mode = st.st_mode & 07777;
    item.mtime = st.st_mtime;
    item.disk_path = path;
    if (S_ISDIR(st.st_mode)) {
        item.kind = ArchiveItem::Kind::Folder;
        // Only the archive name gets the trailing '/'; disk_path stays without it, and size stays
        // 0.
        item.name += '/';
    } else if (S_ISREG(st.st_mode)) {
        item.kind = ArchiveItem::Kind::File;
        item.size = st.st_size;
        if (item.size > kMaxEntrySize) {
            error = wxString::Format("%s is too large for a package (2 GiB at most)", path);
            return false;
        }
    } else if (S_ISLNK(st.st_mode)) {
        item.kind = ArchiveItem::Kind::Symlink;
        return ReadLink(path, item.link_target, error);
    } else {
        error = wxString::Format("%s is not a file, folder or link", path);
        return false;
    }
    return true;
}

// Depth first, a bounded depth so that a folder cycle made by bind mounts cannot recurse forever.
bool ScanFolder(const std::string& folder, const std::string& prefix, int depth, std::vector<ArchiveItem>& items,
                wxString& error)
{
    // The root is depth 0, so at most 257 levels of folders are read before the scan fails.
    if (depth > 256) {
        error = wxString::Format("the folders below %s are nested too deeply", folder);
        return false;
    }
    std::vector<std::string> names;
    if (!ListFolder(folder, names, error)) return false;
    for (const std::string& name : names) {
        ArchiveItem item;
        if (!Describe(folder + "/" + name, prefix + name, item, error)) return false;
        items.push_back(item);
        // The folder's archive name already ends in '/', so it serves as its children's prefix: in
        // folder "bin/" the file "tool" becomes "bin/tool".
        if (item.kind == ArchiveItem::Kind::Folder &&
            !ScanFolder(item.disk_path, item.name, depth + 1, items, error))
            return false;
    }
    return true;
}

}  // namespace

bool FolderScanner::Scan(const std::string& root, const std::string& prefix, std::vector<ArchiveItem>& items,
                         wxString& error)
{
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = wxString::Format("%s is not a folder", root);
        return false;
    }
    return ScanFolder(root, prefix, 0, items, error);
}

bool FolderScanner::ApplyModes(const std::map<std::string, unsigned>& modes, std::vector<ArchiveItem>& items,
                               wxString& error)
{
    for (const auto& [name, mode] : modes) {
        // A linear search per name. The first item whose name matches exactly, or a folder matched
        // without its '/', takes the mode masked to 07777.
        auto found = std::find_if(items.begin(), items.end(), [&name = name](const ArchiveItem& item) {
            return item.name == name || (item.kind == ArchiveItem::Kind::Folder && item.name == name + "/");
        });
        if (found == items.end()) {
            error = wxString::Format("archive_modes names %s, which is not in the application folder", name);
            return false;
        }
        found->mode = mode & 07777;
    }
    return true;
}

}  // namespace pack
