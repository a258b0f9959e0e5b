#include "ftp/ArchiveFileSource.h"

#include "ftp/FTPThread.h"
#include "ftp/FTPThreadPool.h"
#include "package/entry_reader.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

// Once fewer bytes than this are left, the next connection gets ready for its file.
constexpr int64_t kHandOverBytes = 16384;

}  // namespace

CArchiveFileSource::CArchiveFileSource(CFTPThreadPool& pool, CFTPThread& thread, const wxString& path,
                                       int32_t size, std::size_t chunk_limit, bool large, bool finish_here)
    : pool_(pool),
      thread_(thread),
      path_(path),
      size_(size),
      chunk_limit_(chunk_limit),
      large_(large),
      finish_here_(finish_here)
{
}

bool CArchiveFileSource::TakeToken()
{
    if (token_taken_) return true;
    if (!thread_.WaitToken()) return false;
    token_taken_ = true;
    pool_.BecomeReporter(thread_);
    return true;
}

std::size_t CArchiveFileSource::Abort()
{
    pool_.LogLine(wxString::Format("Thread %i is aborting its read op (path %s)\n", thread_.Index(), path_));
    return CURL_READFUNC_ABORT;
}

std::size_t CArchiveFileSource::Read(void* buffer, std::size_t size, std::size_t count)
{
    if (finished_) return 0;
    if (!TakeToken() || pool_.Stopped()) return Abort();
    if (!opened_) {
        int32_t entry_size = 0;
        data_ = pool_.OpenNextFile(&entry_size);
        opened_ = true;
        // The list was built from this very archive: another size means it changed or is damaged.
        if (data_ == nullptr || entry_size != size_) {
            damaged_ = true;
            return Abort();
        }
    }
    const std::size_t wanted = std::min(chunk_limit_, size * count);
    const std::size_t left = static_cast<std::size_t>(size_ - bytes_read_);
    const std::size_t got = left == 0 ? 0 : data_->Read(buffer, std::min(wanted, left));
    bytes_read_ += static_cast<int64_t>(got);
    if (large_ && !woke_next_ && size_ < bytes_read_ + kHandOverBytes) {
        woke_next_ = true;
        pool_.GrantTurn();
    }
    if (bytes_read_ == size_) {
        Finish();
    } else if (got == 0) {
        // The entry's data ends before its size: a short file must never reach the server as whole.
        damaged_ = true;
        return Abort();
    }
    return got;
}

// libcurl may stop asking once it has the announced size, so the end is the size, not a read of 0.
void CArchiveFileSource::Finish()
{
    finished_ = true;
    if (!finish_here_) return;
    pool_.AddFinishedFile(size_, true);
    const int ahead = ReadAhead();
    pool_.PassToken(thread_, 1 + ahead);
}

// Reads the following files whole; stops at the first that the archive cannot give (its thread
// then reports the archive as damaged). Returns how many were read.
int CArchiveFileSource::ReadAhead()
{
    if (read_ahead_ == nullptr) return 0;
    int read = 0;
    for (ReadAheadFile& file : *read_ahead_) {
        int32_t entry_size = 0;
        entry_reader* data = pool_.OpenNextFile(&entry_size);
        if (data == nullptr || entry_size != file.item.size) return read;
        file.bytes.resize(static_cast<std::size_t>(entry_size));
        std::size_t done = 0;
        while (done < file.bytes.size()) {
            const std::size_t got = data->Read(&file.bytes[done], file.bytes.size() - done);
            if (got == 0) return read;
            done += got;
        }
        file.read = true;
        pool_.AddFinishedFile(entry_size, true);
        ++read;
    }
    return read;
}

bool CArchiveFileSource::FinishUnread()
{
    if (finished_) return true;
    if (!TakeToken() || pool_.Stopped()) return false;
    int32_t entry_size = 0;
    if (pool_.OpenNextFile(&entry_size) == nullptr || entry_size != size_ || size_ != 0) {
        damaged_ = true;
        return false;
    }
    opened_ = true;
    Finish();
    return true;
}
