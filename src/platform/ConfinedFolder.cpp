#include "platform/ConfinedFolder.h"

#include "platform/TextBytes.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

class Handle {
public:
    explicit Handle(int fd = -1) : fd_(fd) {}
    Handle(Handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool Fail(TreeFailure* failure, int error_number, const wxString& link = wxString())
{
    if (failure != nullptr) {
        failure->error_number = error_number;
        failure->link = link;
    }
    return false;
}

bool IsLink(int folder, const std::string& name)
{
    struct stat info;
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// The components of relative; false for "." or ".." (callers check names first; this is the
// last line) or when there is no component at all.
bool Components(const wxString& relative, std::vector<std::string>* parts)
{
    const std::string bytes = BytesFromText(relative);
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('/', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string part = bytes.substr(start, end - start);
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts->push_back(part);
        start = end + 1;
    }
    return !parts->empty();
}

// An open handle of the folder reached by the first `depth` of parts, walked down from the root
// without following any link.
Handle OpenFolder(const wxString& root, const std::vector<std::string>& parts, size_t depth,
                  TreeFailure* failure)
{
    Handle folder(::open(BytesFromText(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        Fail(failure, errno);
        return Handle();
    }
    wxString walked = root;
    for (size_t i = 0; i < depth; ++i) {
        walked += TextFromBytes(parts[i]);
        Handle next(
            ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            const int error_number = errno;
            if (IsLink(folder.get(), parts[i]))
                Fail(failure, ELOOP, walked);
            else
                Fail(failure, error_number);
            return Handle();
        }
        folder = std::move(next);
        walked += "/";
    }
    return folder;
}

// An open handle of the folder that holds relative's last component; *leaf receives that
// component.
Handle OpenParent(const wxString& root, const wxString& relative, std::string* leaf, TreeFailure* failure)
{
    std::vector<std::string> parts;
    if (!Components(relative, &parts)) {
        Fail(failure, EINVAL);
        return Handle();
    }
    *leaf = parts.back();
    return OpenFolder(root, parts, parts.size() - 1, failure);
}

// Removes name in folder: a folder with everything below it, entered without following a link;
// anything else (a link included) is unlinked.
bool RemoveEntry(int folder, const std::string& name, TreeFailure* failure)
{
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? true : Fail(failure, errno);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return Fail(failure, errno);
        return true;
    }
    const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) return Fail(failure, errno);
    DIR* listing = ::fdopendir(inner);  // owns inner from here
    if (listing == nullptr) {
        const int error_number = errno;
        ::close(inner);
        return Fail(failure, error_number);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    bool removed = true;
    for (const std::string& child : names) removed = RemoveEntry(::dirfd(listing), child, failure) && removed;
    ::closedir(listing);
    if (!removed) return false;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return Fail(failure, errno);
    return true;
}

}  // namespace

ConfinedFolder::ConfinedFolder(const wxString& root) : root_(root)
{
    if (!root_.EndsWith("/")) root_ += "/";
}

ConfinedFolder::Made ConfinedFolder::MakeFolder(const wxString& relative, TreeFailure* failure) const
{
    std::string leaf;
    const Handle parent = OpenParent(root_, relative, &leaf, failure);
    if (parent.get() < 0) return Made::Failed;
    if (::mkdirat(parent.get(), leaf.c_str(), 0777) == 0) return Made::Created;
    const int error_number = errno;
    if (error_number != EEXIST) {
        Fail(failure, error_number);
        return Made::Failed;
    }
    if (IsLink(parent.get(), leaf)) {
        wxString link = relative;
        if (link.EndsWith("/")) link.RemoveLast();
        Fail(failure, ELOOP, root_ + link);
        return Made::Failed;
    }
    return Made::Exists;
}

bool ConfinedFolder::IsFolder(const wxString& relative, TreeFailure* failure) const
{
    std::vector<std::string> parts;
    if (!Components(relative, &parts)) return Fail(failure, EINVAL);
    return OpenFolder(root_, parts, parts.size(), failure).get() >= 0;
}

bool ConfinedFolder::CreateFile(const wxString& relative, wxFile* file, TreeFailure* failure) const
{
    std::string leaf;
    const Handle parent = OpenParent(root_, relative, &leaf, failure);
    if (parent.get() < 0) return false;
    // Unlinked first, so a link at the name is dropped rather than followed, and a hard link
    // keeps the other name's content. A folder at the name stays and fails here (EISDIR).
    if (::unlinkat(parent.get(), leaf.c_str(), 0) != 0 && errno != ENOENT) return Fail(failure, errno);
    // O_EXCL: anything that appears at the name meanwhile makes this fail, never followed.
    Handle created(
        ::openat(parent.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (created.get() < 0) return Fail(failure, errno);
    file->Attach(created.release());
    return true;
}

bool ConfinedFolder::WriteFile(const wxString& relative, const std::string& bytes, TreeFailure* failure) const
{
    wxFile file;
    if (!CreateFile(relative, &file, failure)) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.fd(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return Fail(failure, count < 0 ? errno : ENOSPC);
        written += static_cast<size_t>(count);
    }
    const int fd = file.Detach();
    if (::close(fd) != 0) return Fail(failure, errno);
    return true;
}

bool ConfinedFolder::RemoveTree(const wxString& relative, TreeFailure* failure) const
{
    std::string leaf;
    TreeFailure reached;
    const Handle parent = OpenParent(root_, relative, &leaf, &reached);
    if (parent.get() < 0) {
        // No folder on the way: nothing to remove. A link on the way fails (named).
        if (reached.error_number == ENOENT) return true;
        if (failure != nullptr) *failure = reached;
        return false;
    }
    return RemoveEntry(parent.get(), leaf, failure);
}

}  // namespace platform
