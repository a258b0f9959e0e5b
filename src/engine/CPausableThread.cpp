#include "engine/CPausableThread.h"

bool CPausableThread::TestDestroy()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancel_requested_) return true;
    }
    // The upload pool's connections check the worker through its progress adaptor from their own
    // threads; the toolkit's own test may only run on the thread itself.
    return wxThread::This() == this && wxThread::TestDestroy();
}

bool CPausableThread::Pause()
{
    std::unique_lock<std::mutex> lock(mutex_);
    paused_ = true;
    changed_.wait(lock, [this] { return parked_ || exited_; });
    return true;
}

void CPausableThread::Resume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
    changed_.notify_all();
}

void CPausableThread::RequestCancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_requested_ = true;
    changed_.notify_all();
}

void CPausableThread::AcknowledgeExit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    exited_ = true;
    changed_.notify_all();
}

bool CPausableThread::KeepGoing()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (paused_ && !cancel_requested_) {
        parked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !paused_ || cancel_requested_; });
        parked_ = false;
    }
    const bool cancelled = cancel_requested_;
    lock.unlock();
    // TestDestroy, not the toolkit's: the upload pool's connections call this from their own threads.
    return !cancelled && !TestDestroy();
}
