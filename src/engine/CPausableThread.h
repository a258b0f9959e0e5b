#pragma once
// A detached toolkit thread that can be paused at its check points and cancelled.
// The controlling thread (the GUI's, or the unattended installer's main thread) calls Pause,
// Resume and RequestCancel; the thread itself calls KeepGoing at every check point.
//
// Pause takes the run gate and waits until the thread acknowledges at its next check point,
// where it blocks on the gate until Resume (or a cancel) opens it again. A thread that ends
// while a Pause waits acknowledges once more on its way out, so Pause never waits for a check
// point that will not come.
#include <wx/thread.h>

#include <atomic>

class CPausableThread : public wxThread {
public:
    CPausableThread() : wxThread(wxTHREAD_DETACHED) {}

    void OnExit() override {}
    // True once a cancel was requested (ours or the toolkit's own delete request).
    bool TestDestroy() override;

    // False when the gate cannot be taken. Returns once the thread sits at a check point.
    virtual bool Pause();
    virtual void Resume();
    // Makes TestDestroy true and wakes a paused thread so it can see it; does not wait.
    virtual void RequestCancel();

    // The check point: false when the task must stop; blocks while paused.
    bool KeepGoing();

protected:
    // Lets a waiting Pause return; called by the thread when it leaves Entry.
    void AcknowledgeExit() { acknowledge_.Post(); }

private:
    std::atomic<bool> paused_{false};
    std::atomic<bool> cancel_requested_{false};
    wxSemaphore run_gate_{1};
    wxSemaphore acknowledge_{0};
};
