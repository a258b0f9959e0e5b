#include "engine/CPausableThread.h"

bool CPausableThread::TestDestroy()
{
    // The upload pool's connections check the worker through its progress adaptor from their own
    // threads; the toolkit's own test may only run on the thread itself.
    if (cancel_requested_) return true;
    return wxThread::This() == this && wxThread::TestDestroy();
}

bool CPausableThread::Pause()
{
    if (run_gate_.Wait() != wxSEMA_NO_ERROR) return false;
    paused_ = true;
    acknowledge_.Wait();
    return true;
}

void CPausableThread::Resume()
{
    // Only a paused thread is let through: a stray Resume must not leave an extra count in the
    // gate, or the next Pause would not stop the thread.
    if (paused_.exchange(false)) run_gate_.Post();
}

void CPausableThread::RequestCancel()
{
    cancel_requested_ = true;
    Resume();
}

bool CPausableThread::KeepGoing()
{
    if (TestDestroy()) return false;
    if (!paused_) return true;
    acknowledge_.Post();
    run_gate_.Wait();
    run_gate_.Post();
    return !TestDestroy();
}
