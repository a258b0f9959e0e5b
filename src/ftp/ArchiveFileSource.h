#pragma once
// CArchiveFileSource: the bytes of one archive file for one PutFile of an upload thread, read
// straight from the package archive. The first Read waits for the thread's read token; the data
// is handed out in chunks no larger than the chunk limit (small on slow links, so pause and
// cancel are seen often). A large file grants the next turn once fewer than 16 KiB are left; at
// the end of the data the source passes the token on, so the next file can be read while this
// one waits for the server's reply; small files of the same folder taken with it are read into
// memory first (SetReadAhead) and the token skips them.
//
// Called by libcurl on the upload thread that owns it, and by that thread after the transfer.
#include "ftp/FTPWorkItem.h"
#include "ftp/UploadSource.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class entry_reader;
class CFTPThread;
class CFTPThreadPool;

// A small file of the same folder that follows the source's file in the archive, read into memory
// when the source's own data ends, before the token goes on.
struct ReadAheadFile {
    FTPWorkItem item;
    int number = 0;  // its place in the reading order
    std::string bytes;
    bool read = false;  // false: the archive ended or was damaged there
};

class CArchiveFileSource : public CUploadSource {
public:
    // large: grant the next turn near the end (else the thread has granted it already);
    // finish_here: pass the token at the end of the data.
    CArchiveFileSource(CFTPThreadPool& pool, CFTPThread& thread, const wxString& path, int32_t size,
                       std::size_t chunk_limit, bool large, bool finish_here);

    std::int64_t BytesRead() override { return bytes_read_; }
    std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;

    // After a successful transfer during which libcurl never asked for data (an empty file):
    // takes the token, passes over the entry and hands the token on, so that the ring and the
    // archive position stay right. False when stopped or when the archive is damaged.
    bool FinishUnread();
    // The entry ended before its size or could not be opened.
    bool Damaged() const { return damaged_; }
    bool TokenTaken() const { return token_taken_; }
    // Files to read when this one's data ends (may be null): the token then skips them too.
    void SetReadAhead(std::vector<ReadAheadFile>* files) { read_ahead_ = files; }

private:
    bool TakeToken();
    void Finish();
    int ReadAhead();
    std::size_t Abort();

    CFTPThreadPool& pool_;
    CFTPThread& thread_;
    const wxString path_;
    const int32_t size_;
    const std::size_t chunk_limit_;
    const bool large_;
    const bool finish_here_;

    std::vector<ReadAheadFile>* read_ahead_ = nullptr;
    entry_reader* data_ = nullptr;
    int64_t bytes_read_ = 0;
    bool token_taken_ = false;
    bool opened_ = false;
    bool woke_next_ = false;
    bool finished_ = false;
    bool damaged_ = false;
};
