#pragma once
// A detached toolkit thread that can be paused at its check points and cancelled.
// The controlling thread (the GUI's, or the unattended installer's main thread) calls Pause,
// Resume and RequestCancel; the thread itself calls KeepGoing at every check point.
//
// Pause returns once the thread sits parked at a check point (or has ended); the thread stays
// parked until Resume or a cancel. The state lives under one lock with one condition, not in a
// pair of semaphores: with semaphores a Pause that follows a Resume before the thread has woken
// takes the gate back and both sides wait for each other for ever.
#include <wx/thread.h>

#include <condition_variable>
#include <mutex>

class CPausableThread : public wxThread {
public:
    CPausableThread() : wxThread(wxTHREAD_DETACHED) {}

    void OnExit() override {}
    // True once a cancel was requested (ours or the toolkit's own delete request).
    bool TestDestroy() override;

    // Returns once the thread is parked at a check point or has ended. Always true.
    virtual bool Pause();
    virtual void Resume();
    // Makes TestDestroy true and wakes a parked thread so it can see it; does not wait.
    virtual void RequestCancel();

    // The check point: false when the task must stop; parks the thread while paused.
    bool KeepGoing();

protected:
    // Lets a waiting Pause return; called by the thread when it leaves Entry.
    void AcknowledgeExit();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool parked_ = false;
    bool exited_ = false;
    bool cancel_requested_ = false;
};
