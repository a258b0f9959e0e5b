/*
 * Implements the gate that a worker thread and its controller share. Every state change takes one
 * mutex and wakes all waiters on one condition, so a waiting controller, a parked thread and a
 * thread waiting for an answer each recheck their own predicate. CPausableThread forwards pause,
 * resume, cancel and the check point to the gate, and it skips parking once a cancel came.
 */
#include "engine/base/CPausableThread.h"

void CThreadGate::RequestPause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
    // A new pause clears the earlier hand-over, so its waiter is held only by this pause's own
    // park, answer or exit.
    handed_over_ = false;
}

void CThreadGate::WaitUntilHeld()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return HeldLocked(); });
}

void CThreadGate::Resume()
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = false;
    changed_.notify_all();
}

void CThreadGate::RequestCancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_requested_ = true;
    changed_.notify_all();
}

bool CThreadGate::CancelRequested()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cancel_requested_;
}

void CThreadGate::DeliverAnswer(int value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = value;
    ++answers_;
    changed_.notify_all();
}

bool CThreadGate::HandOverPause()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing paused_ lets the thread's next Park pass straight through, and handed_over_
    // releases a waiting WaitUntilHeld.
    if (!paused_) return false;
    paused_ = false;
    handed_over_ = true;
    changed_.notify_all();
    return true;
}

bool CThreadGate::Park()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A cancel wins over a pause: the thread does not park and Park returns false.
    if (paused_ && !cancel_requested_) {
        parked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !paused_ || cancel_requested_; });
        parked_ = false;
    }
    return !cancel_requested_;
}

bool CThreadGate::WaitForAnswer(int* value)
{
    std::unique_lock<std::mutex> lock(mutex_);
    answering_ = true;
    changed_.notify_all();
    // answers_ counts deliveries, so an answer delivered before the thread starts waiting is kept;
    // DeliverAnswer(0) followed by WaitForAnswer returns 0 at once.
    changed_.wait(lock, [this] { return answers_ > 0 || cancel_requested_; });
    answering_ = false;
    // Woken by a cancel with no answer pending, so *value stays untouched.
    if (answers_ == 0) return false;
    --answers_;
    *value = answer_;
    return true;
}

void CThreadGate::Exited()
{
    std::lock_guard<std::mutex> lock(mutex_);
    exited_ = true;
    changed_.notify_all();
}

bool CPausableThread::TestDestroy()
{
    if (gate_->CancelRequested()) return true;
    // The upload pool's connections check the worker through its progress adaptor from their own
    // threads; the toolkit's own test may only run on the thread itself.
    return wxThread::This() == this && wxThread::TestDestroy();
}

std::shared_ptr<CThreadGate> CPausableThread::BeginPause()
{
    gate_->RequestPause();
    return gate_;
}

bool CPausableThread::Pause()
{
    // An override may return null when the pause went elsewhere, and then there is nothing to wait
    // on.
    if (std::shared_ptr<CThreadGate> gate = BeginPause()) gate->WaitUntilHeld();
    return true;
}

void CPausableThread::Resume()
{
    gate_->Resume();
}

void CPausableThread::RequestCancel()
{
    gate_->RequestCancel();
}

void CPausableThread::AcknowledgeExit()
{
    gate_->Exited();
}

bool CPausableThread::KeepGoing()
{
    // TestDestroy, not the toolkit's: the upload pool's connections call this from their own threads.
    return gate_->Park() && !TestDestroy();
}
