/*
 * Runs a pool of writer threads fed from one queue under one mutex. Add queues jobs and waits on
 * room_ready_, either for byte room or for an earlier job on the same path. Each Work thread pops
 * a job, writes it with the lock released, then wakes every waiter. pending_ counts jobs per path
 * and bytes_held_ counts their bytes; Drop takes both back after the write or when the job is
 * thrown away. The first failed write sets failed_, keeps its text and empties the queue. Abandon,
 * called by the destructor, stops and joins the threads.
 */
#include "engine/local/LocalFileWriters.h"

#include "engine/local/LocalDisk.h"
#include "log/install_log.h"
#include "platform/ConfinedFolder.h"

#include <algorithm>
#include <utility>

namespace {

// Paths are keyed by their UTF-8 bytes, so one name always maps to one pending_ entry.
std::string Key(const wxString& relative) { return std::string(relative.utf8_str()); }

}  // namespace

LocalFileWriters::LocalFileWriters(const platform::ConfinedFolder& target, install_log& log, int threads,
                                   std::size_t max_bytes)
    : target_(target), log_(log), max_bytes_(max_bytes)
{
    // The threads start in the body, after every member they touch (mutex, queue, flags) is
    // constructed.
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
    const std::string key = Key(job.relative);
    // The same path again: its earlier content must land first, or two writers race for it.
    WaitForPath(lock, key);
    // A file larger than the whole allowance waits for an empty queue and then goes alone.
    WaitForQueue(lock, std::min(job.bytes.size(), max_bytes_));
    // Both waits return early once a write has failed; the job is then not queued.
    if (failed_) return false;
    // Counted before the job is queued, so the next Add sees the room and the path as taken; Drop
    // undoes both.
    bytes_held_ += job.bytes.size();
    ++pending_[key];
    queue_.push_back(std::move(job));
    work_ready_.notify_one();
    return true;
}

bool LocalFileWriters::WaitForPath(const wxString& relative)
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForPath(lock, Key(relative));
    return !failed_;
}

void LocalFileWriters::WaitForPath(std::unique_lock<std::mutex>& lock, const std::string& key)
{
    room_ready_.wait(lock, [&] { return failed_ || pending_.count(key) == 0; });
}

// Waits until bytes_free of the allowance are free (max_bytes_: until nothing is held).
void LocalFileWriters::WaitForQueue(std::unique_lock<std::mutex>& lock, std::size_t bytes_free)
{
    room_ready_.wait(lock, [&] {
        if (failed_) return true;
        // Example with max_bytes_ of 4 MiB and 3 MiB held: a 2 MiB job waits until at most 2 MiB
        // is held. A 5 MiB job, clamped to 4 MiB by Add, waits for an idle pool.
        if (bytes_free >= max_bytes_) return queue_.empty() && writing_ == 0;
        return bytes_held_ + bytes_free <= max_bytes_;
    });
}

bool LocalFileWriters::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    WaitForQueue(lock, max_bytes_);
    return !failed_;
}

// Under the lock: a queued job that will not be written.
void LocalFileWriters::Drop(const Job& job)
{
    bytes_held_ -= job.bytes.size();
    const auto it = pending_.find(Key(job.relative));
    if (it != pending_.end() && --it->second == 0) pending_.erase(it);
}

void LocalFileWriters::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Dropping releases the queued jobs' path counts; jobs already being written finish before
        // the join below.
        for (const Job& job : queue_) Drop(job);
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
        // The predicate lets the wait end on an empty queue only through stopping_.
        if (queue_.empty()) return;  // stopping
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++writing_;
        // Unlocked for the write so Add and the other threads go on; writing_ keeps Finish waiting
        // meanwhile.
        lock.unlock();
        platform::TreeFailure failure;
        const bool written = target_.WriteFile(job.relative, job.bytes, &failure);
        if (written) log_.MarkDone(job.item);
        lock.lock();
        --writing_;
        // Dropped only after the write, so a WaitForPath or Add waiting on this path proceeds once
        // the file is on disk.
        Drop(job);
        // Only the first failure keeps its text. A later failing writer, holding a job taken
        // before, leaves error_ as it is.
        if (!written && !failed_) {
            failed_ = true;
            error_ = localdisk::FailureText(failure);
            for (const Job& left : queue_) Drop(left);
            queue_.clear();
        }
        // notify_all, because waiters on room_ready_ wait for different things: a path, some room,
        // or an idle pool.
        room_ready_.notify_all();
    }
}
