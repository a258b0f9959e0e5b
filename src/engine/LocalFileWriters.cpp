/*
 * Runs a fixed set of writer threads that take jobs from one queue under a single mutex. Add waits
 * on room_ready_ until the job fits the byte allowance and then wakes a writer through
 * work_ready_. A writer writes outside the lock, marks the item done in the log and releases its
 * bytes. The first failed write sets failed_, keeps its text and empties the queue, after which
 * Add and Finish return false. Destruction drops queued jobs and joins the threads.
 */
#include "engine/LocalFileWriters.h"

#include "engine/LocalDisk.h"
#include "log/install_log.h"

#include <algorithm>
#include <utility>

LocalFileWriters::LocalFileWriters(install_log& log, int threads, std::size_t max_bytes)
    : log_(log), max_bytes_(max_bytes)
{
    // Each thread runs Work until Abandon sets stopping_.
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

LocalFileWriters::~LocalFileWriters()
{
    Abandon();
}

bool LocalFileWriters::Add(Job job)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_ || stopping_) return false;
    const std::string key(job.path.utf8_str());
    // handed_ remembers the paths handed over since the last drain. A repeated path drains
    // everything first, so the two writes can never run side by side. The set then starts afresh
    // with just this path.
    if (!handed_.insert(key).second) {
        // The same path again: its earlier content must land first.
        WaitForQueue(lock, max_bytes_);
        handed_.clear();
        handed_.insert(key);
        if (failed_) return false;
    }
    // A file larger than the whole allowance waits for an empty queue and then goes alone.
    WaitForQueue(lock, std::min(job.bytes.size(), max_bytes_));
    if (failed_) return false;
    bytes_held_ += job.bytes.size();
    queue_.push_back(std::move(job));
    work_ready_.notify_one();
    return true;
}

// Waits until bytes_free of the allowance are free (max_bytes_: until nothing is held).
void LocalFileWriters::WaitForQueue(std::unique_lock<std::mutex>& lock, std::size_t bytes_free)
{
    room_ready_.wait(lock, [&] {
        if (failed_) return true;
        // Asking for the full allowance means waiting for an empty queue with no write under way,
        // not merely for enough free bytes.
        if (bytes_free >= max_bytes_) return queue_.empty() && writing_ == 0;
        return bytes_held_ + bytes_free <= max_bytes_;
    });
}

bool LocalFileWriters::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForQueue(lock, max_bytes_);
    handed_.clear();
    return !failed_;
}

void LocalFileWriters::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Queued bytes are released here; the bytes of jobs already being written are released by
        // their writers.
        for (const Job& job : queue_) bytes_held_ -= job.bytes.size();
        queue_.clear();
    }
    work_ready_.notify_all();
    room_ready_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

wxString LocalFileWriters::Error() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void LocalFileWriters::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // A writer wakes to an empty queue only when stopping, because Abandon clears the queue
        // before it notifies.
        if (queue_.empty()) return;  // stopping
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++writing_;
        // The write runs unlocked so that other writers and Add can proceed meanwhile.
        lock.unlock();
        wxString error;
        const bool written = localdisk::WriteWholeFile(job.path, job.bytes, &error);
        if (written) log_.MarkDone(job.item);
        lock.lock();
        --writing_;
        bytes_held_ -= job.bytes.size();
        // Only the first failure is kept; a later failure releases its bytes without changing the
        // text.
        if (!written && !failed_) {
            failed_ = true;
            error_ = error;
            for (const Job& left : queue_) bytes_held_ -= left.bytes.size();
            queue_.clear();
        }
        // Wakes the waits of both Add and Finish, after a write and after a failure alike.
        room_ready_.notify_all();
    }
}
