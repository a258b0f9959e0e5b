/*
 * Keeps the list of created files and folders, with mutex_ taken by every method. Paths are stored
 * as UTF-8 and converted back only when ItemsOf copies entries out. Record lets consecutive
 * entries made under equal settings share one settings object. The stale checks compare each
 * entry's settings with the caller's, which finds entries made under another FTP account or local
 * folder.
 */
#include "log/created_items.h"

#include <algorithm>
#include <type_traits>

// If either move could throw, the vector would copy its entries on reallocation instead of moving
// them, so the build stops instead.
static_assert(std::is_nothrow_move_constructible_v<std::string> &&
                  std::is_nothrow_move_constructible_v<shared_install_settings>,
              "the list moves its entries when it grows");

std::size_t created_items::Record(int kind, bool file, const wxString& path, const install_settings& settings,
                                  long long size)
{
    // The conversion runs before the lock is taken, which keeps the locked section short.
    std::string utf8 = path.utf8_string();
    std::lock_guard<std::mutex> lock(mutex_);
    // When the caller passes the shared object itself back, the address test skips the comparison.
    // Equal settings keep the shared copy; different ones replace it for this entry and later
    // ones.
    if (&settings != &last_settings_.get() && !SameSettings(settings, last_settings_)) last_settings_ = settings;
    items_.push_back(stored_item{std::move(utf8), size, last_settings_, kind, false, file});
    // The index is the slot just filled; it stays valid until ForgetStaleItems removes entries
    // before it.
    return items_.size() - 1;
}

void created_items::MarkDone(std::size_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < items_.size()) items_[index].done = true;
}

bool created_items::IsDone(int kind, const wxString& path) const
{
    const std::string wanted = path.utf8_string();
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(items_.rbegin(), items_.rend(), [&](const stored_item& item) {
        return item.kind == kind && item.path == wanted && item.done;
    });
}

bool created_items::IsStale(const stored_item& item, int kind, const install_settings& settings)
{
    if (item.kind != kind) return false;
    const install_settings& then = item.settings;
    if (kind == kRemoteItem)
        return then.ftp_dir != settings.ftp_dir || then.ftp_host != settings.ftp_host ||
               then.ftp_password != settings.ftp_password || then.ftp_user != settings.ftp_user ||
               then.ftp_port != settings.ftp_port;
    if (kind == kLocalItem) return then.local_dir != settings.local_dir;
    return false;
}

bool created_items::HasStaleItems(int kind, const install_settings& settings) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(items_.begin(), items_.end(),
                       [&](const stored_item& item) { return IsStale(item, kind, settings); });
}

void created_items::ForgetStaleItems(int kind, const install_settings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const stored_item& item) { return IsStale(item, kind, settings); }),
                 items_.end());
}

std::vector<created_item> created_items::ItemsOf(int kind) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<created_item> found;
    for (const stored_item& item : items_) {
        if (item.kind != kind) continue;
        created_item entry;
        entry.done = item.done;
        entry.file = item.file;
        entry.path = wxString::FromUTF8(item.path);
        entry.kind = item.kind;
        entry.size = item.size;
        entry.settings = item.settings;
        found.push_back(std::move(entry));
    }
    return found;
}
