#include "engine/ConfigContents.h"

std::vector<wxString> config_contents::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<wxString> copy;
    // Deep copies: the caller's thread must not share string buffers with the worker's.
    for (const wxString& text : contents_) copy.emplace_back(text.wc_str());
    return copy;
}

void config_contents::Set(std::size_t index, const wxString& content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (contents_.size() <= index) contents_.resize(index + 1);
    contents_[index] = wxString(content.wc_str());
}
