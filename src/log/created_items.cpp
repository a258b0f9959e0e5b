#include "log/created_items.h"

#include <algorithm>

std::size_t created_items::Record(int kind, bool file, const wxString& path, const install_settings& settings,
                                  long long size)
{
    created_item item;
    item.file = file;
    item.path = path;
    item.kind = kind;
    item.size = size;
    std::lock_guard<std::mutex> lock(mutex_);
    if (&settings != &last_settings_.get() && !SameSettings(settings, last_settings_)) last_settings_ = settings;
    item.settings = last_settings_;
    items_.push_back(std::move(item));
    return items_.size() - 1;
}

void created_items::MarkDone(std::size_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < items_.size()) items_[index].done = true;
}

bool created_items::IsDone(int kind, const wxString& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(items_.rbegin(), items_.rend(), [&](const created_item& item) {
        return item.kind == kind && item.path == path && item.done;
    });
}

bool created_items::IsStale(const created_item& item, int kind, const install_settings& settings)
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
                       [&](const created_item& item) { return IsStale(item, kind, settings); });
}

void created_items::ForgetStaleItems(int kind, const install_settings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const created_item& item) { return IsStale(item, kind, settings); }),
                 items_.end());
}

std::vector<created_item> created_items::ItemsOf(int kind) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<created_item> found;
    for (const created_item& item : items_)
        if (item.kind == kind) found.push_back(item);
    return found;
}
