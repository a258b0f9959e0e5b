/*
 * Holds each configuration file's decoded text together with the bytes it came from, indexed by
 * the file's position, behind one mutex shared by every accessor.
 */
#include "engine/remote/ConfigContents.h"

#include "platform/TextBytes.h"

std::vector<wxString> config_contents::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<wxString> copy;
    // Deep copies: the caller's thread must not share string buffers with the worker's.
    for (const entry& file : contents_) copy.emplace_back(file.text.wc_str());
    return copy;
}

void config_contents::Set(std::size_t index, const wxString& content)
{
    // Encoding first and then decoding back means the stored text is the decoding of the stored
    // bytes, as with SetBytes.
    SetBytes(index, platform::BytesFromText(content));
}

void config_contents::SetBytes(std::size_t index, const std::string& bytes)
{
    const wxString text = platform::TextFromBytes(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    // A write past the end grows the list; the entries in between stay empty.
    if (contents_.size() <= index) contents_.resize(index + 1);
    contents_[index].text = wxString(text.wc_str());
    contents_[index].bytes = bytes;
}

std::string config_contents::Bytes(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index < contents_.size() ? contents_[index].bytes : std::string();
}

bool config_contents::RoundTrips(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= contents_.size()) return true;
    return platform::BytesFromText(contents_[index].text) == contents_[index].bytes;
}

std::string config_contents::BytesToWrite(std::size_t index, const wxString& value) const
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The comparison happens under the lock; the encoding of a changed text happens after the
        // lock is released.
        if (index < contents_.size() && contents_[index].text == value) return contents_[index].bytes;
    }
    return platform::BytesFromText(value);
}
