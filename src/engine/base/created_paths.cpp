/*
 * Guards one list of created paths with a mutex and stamps each entry with a rising serial, so
 * Mark and EntriesSince still find what came after a moment when Remove has taken earlier entries
 * out. Readers get copies of the entries.
 */
#include "engine/base/created_paths.h"

#include <algorithm>

// The FTP password and any other setting are not compared.
bool SameBase(const install_settings& a, const install_settings& b)
{
    if (a.remote != b.remote) return false;
    if (!a.remote) return a.local_dir == b.local_dir;
    return a.ftp_host == b.ftp_host && a.ftp_user == b.ftp_user && a.ftp_port == b.ftp_port &&
           a.ftp_dir == b.ftp_dir;
}

void created_paths::Add(const install_settings& settings, const wxString& path, bool temporary, bool only_if_empty)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Serials start at 1 and rise by one per Add, so an entry added after Mark returned m has a
    // serial of at least m.
    entries_.push_back(created_path{settings, path, temporary, next_serial_++, only_if_empty});
}

std::vector<created_path> created_paths::Entries() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

void created_paths::Remove(const created_path& entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Serial and only_if_empty are not compared: of equal entries, the earliest goes.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const created_path& candidate) {
        return candidate.path == entry.path && candidate.temporary == entry.temporary &&
               SameBase(candidate.settings, entry.settings);
    });
    if (it != entries_.end()) entries_.erase(it);
}

bool created_paths::Contains(const wxString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const created_path& entry) { return entry.path == path; });
}

void created_paths::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

uint64_t created_paths::Mark() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return next_serial_;
}

std::vector<created_path> created_paths::EntriesSince(uint64_t mark) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<created_path> since;
    for (const created_path& entry : entries_)
        if (entry.serial >= mark) since.push_back(entry);
    return since;
}
