#pragma once
// Small helpers shared by the FTP client tests: a log that collects lines, an upload source over
// memory, and a listener that records progress and can abort.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/ParseListing.h"
#include "ftp/TransferListener.h"
#include "ftp/UploadSource.h"
#include "platform/LogSink.h"

class CollectingLog : public LogSink {
public:
    void Write(const wxString& message) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(message);
    }
    std::vector<wxString> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<wxString> lines_;
};

class MemorySource : public CUploadSource {
public:
    explicit MemorySource(std::string data) : data_(std::move(data)) {}
    std::int64_t BytesRead() override { return static_cast<std::int64_t>(offset_); }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override
    {
        const std::size_t given = std::min(size * count, data_.size() - offset_);
        data_.copy(static_cast<char*>(buffer), given, offset_);
        offset_ += given;
        return given;
    }

private:
    std::string data_;
    std::size_t offset_ = 0;
};

struct ProgressCall {
    double downloadTotal, downloaded, uploadTotal, uploaded;
    wxString path;
    int item, count;
};

class RecordingListener : public CTransferListener {
public:
    // Abort once this many bytes have moved in either direction (-1: never).
    explicit RecordingListener(double abortAfter = -1) : abortAfter_(abortAfter) {}
    bool OnProgress(double downloadTotal, double downloaded, double uploadTotal, double uploaded,
                    const wxString& path, int item, int count) override
    {
        calls.push_back({downloadTotal, downloaded, uploadTotal, uploaded, path, item, count});
        return abortAfter_ >= 0 && (downloaded > abortAfter_ || uploaded > abortAfter_);
    }
    void OnTransferDone(int) override {}
    void OnTransferStage(int) override {}

    std::vector<ProgressCall> calls;

private:
    double abortAfter_;
};

// Name -> kind of the entries ParseListing keeps from a listing.
inline std::map<std::string, int> ListedEntries(const std::string& listing)
{
    std::map<std::string, int> found;
    for (const ListingEntry& entry : ParseListing(listing)) found[entry.rawName] = entry.kind;
    return found;
}
