#pragma once
// Writes whole small files on helper threads while the unpack reads on: creating a file costs
// the system far more than inflating it, so the creating runs side by side. The caller makes a
// file's folders and records its created item before handing it over; a writer marks the item
// done once the file is closed. Files are written below the target through its ConfinedFolder
// (never through a link). The bytes held at once are bounded; Add waits while they are all
// taken. A failed write stops the others; the first failure's text is kept for the caller to
// report. Add, WaitForPath and Finish are called from one thread (the unpack's).
//
//   LocalFileWriters writers(target, log, 2, 4 << 20);
//   if (!writers.Add({"app/a.php", std::move(bytes), item})) ... writers.Error() ...
//   writers.WaitForPath("app/big.bin");   // before writing that name on this thread
//   if (!writers.Finish()) ...            // every handed file written and marked done
#include <wx/string.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class install_log;

namespace platform {
class ConfinedFolder;
}

class LocalFileWriters {
public:
    struct Job {
        wxString relative;  // below the target
        std::string bytes;
        std::size_t item;  // the created item marked done once written
    };

    LocalFileWriters(const platform::ConfinedFolder& target, install_log& log, int threads,
                     std::size_t max_bytes);
    ~LocalFileWriters();  // drops what was not written yet
    LocalFileWriters(const LocalFileWriters&) = delete;
    LocalFileWriters& operator=(const LocalFileWriters&) = delete;

    // False once a write has failed (nothing more is taken). A path handed over before waits
    // for its earlier content to be written first, so the later entry of an archive wins.
    bool Add(Job job);
    // Waits until nothing handed over for relative is queued or being written, so that the
    // caller may write that name itself and have the last word. False once a write has failed.
    bool WaitForPath(const wxString& relative);
    // Waits until every handed file is written; false when one failed.
    bool Finish();
    // The text for the first failed write ("" while none failed).
    wxString Error() const;

private:
    // Drops what is not yet being written and waits for the writers to stop.
    void Abandon();
    void Work();
    void Drop(const Job& job);
    void WaitForQueue(std::unique_lock<std::mutex>& lock, std::size_t bytes_free);
    void WaitForPath(std::unique_lock<std::mutex>& lock, const std::string& key);

    const platform::ConfinedFolder& target_;
    install_log& log_;
    const std::size_t max_bytes_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable room_ready_;
    std::deque<Job> queue_;
    // Per path: files handed over and not yet written (queued or being written).
    std::unordered_map<std::string, int> pending_;
    std::size_t bytes_held_ = 0;  // queued or being written
    int writing_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    wxString error_;
};
