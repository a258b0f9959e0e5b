#pragma once
// Writes whole small files on helper threads while the unpack reads on: creating a file costs
// the system far more than inflating it, so the creating runs side by side. The caller makes a
// file's folders and records its created item before handing it over; a writer marks the item
// done once the file is closed. The bytes held at once are bounded; Add waits while they are
// all taken. A failed write stops the others; the first failure's text is kept for the caller
// to report. Add and Finish are called from one thread (the unpack's).
//
//   LocalFileWriters writers(log, 2, 4 << 20);
//   if (!writers.Add({path, std::move(bytes), item})) ... writers.Error() ...
//   if (!writers.Finish()) ...            // every handed file written and marked done
#include <wx/string.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class install_log;

class LocalFileWriters {
public:
    struct Job {
        wxString path;
        std::string bytes;
        std::size_t item;  // the created item marked done once written
    };

    LocalFileWriters(install_log& log, int threads, std::size_t max_bytes);
    ~LocalFileWriters();  // drops what was not written yet
    LocalFileWriters(const LocalFileWriters&) = delete;
    LocalFileWriters& operator=(const LocalFileWriters&) = delete;

    // False once a write has failed (nothing more is taken). A path handed over before waits
    // for its earlier content to be written first, so the later entry of an archive wins.
    bool Add(Job job);
    // Waits until every handed file is written; false when one failed.
    bool Finish();
    // The system's text for the first failed write ("" while none failed).
    wxString Error() const;

private:
    // Drops what is not yet being written and waits for the writers to stop.
    void Abandon();
    void Work();
    void WaitForQueue(std::unique_lock<std::mutex>& lock, std::size_t bytes_free);

    install_log& log_;
    const std::size_t max_bytes_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable room_ready_;
    std::deque<Job> queue_;
    std::unordered_set<std::string> handed_;  // paths handed over since the last Finish
    std::size_t bytes_held_ = 0;  // queued or being written
    int writing_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    wxString error_;
};
