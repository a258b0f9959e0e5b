#pragma once
// A joinable toolkit thread that can be paused at its check points, asked a question and
// cancelled. The controlling thread (the GUI's, or the unattended installer's main thread) calls
// Pause, Resume, DeliverAnswer and RequestCancel; the thread itself calls KeepGoing at every
// check point and WaitForAnswer when it needs a decision.
//
// Pause returns once the thread sits parked at a check point, waits for an answer, or has ended;
// a thread waiting for an answer counts as parked, so a pause during a question returns at once
// and the answer that follows is not held up by it. After the answer the thread parks at its
// next check point until Resume or a cancel.
//
// The state lives in a CThreadGate shared between the thread and whoever waits for it: one lock
// with one condition, not a pair of semaphores (with semaphores a Pause that follows a Resume
// before the thread has woken takes the gate back and both sides wait for each other for ever).
// Because the gate outlives the thread, a controller can wait on it without holding any lock of
// its own that the thread, an answer or a cancel might need.
#include <wx/thread.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class CThreadGate {
public:
    // Asks the thread to park at its next check point (does not wait).
    void RequestPause();
    // Waits until the thread is parked, waits for an answer, or has ended.
    void WaitUntilHeld();
    void Resume();
    void RequestCancel();
    bool CancelRequested();
    // Gives the waiting (or the next) WaitForAnswer its value.
    void DeliverAnswer(int value);
    // A pause asked for and not yet applied is taken away from the thread, to be applied to a
    // job that does the thread's work from now on; its waiting controller counts it as held.
    // True when there was one.
    bool HandOverPause();

    // The thread's side.
    bool Park();  // false when cancelled
    bool WaitForAnswer(int* value);  // false when cancelled before an answer came
    void Exited();

private:
    bool HeldLocked() const { return parked_ || answering_ || exited_ || handed_over_; }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool parked_ = false;
    bool answering_ = false;
    bool exited_ = false;
    bool handed_over_ = false;  // the last pause went to a job (HandOverPause)
    bool cancel_requested_ = false;
    int answers_ = 0;
    int answer_ = 0;
};

class CPausableThread : public wxThread {
public:
    CPausableThread() : wxThread(wxTHREAD_JOINABLE), gate_(std::make_shared<CThreadGate>()) {}

    void OnExit() override {}
    // True once a cancel was requested (ours or the toolkit's own delete request).
    bool TestDestroy() override;

    // Returns once the thread is held (parked, waiting for an answer, or ended). Always true.
    virtual bool Pause();
    virtual void Resume();
    // Makes TestDestroy true and wakes a parked or asking thread so it can see it; does not wait.
    virtual void RequestCancel();
    // The first half of Pause for a controller that must not wait under its own lock: asks for
    // the pause and returns the gate to wait on (WaitUntilHeld), or null when nothing is to be
    // waited for.
    virtual std::shared_ptr<CThreadGate> BeginPause();

    // The check point: false when the task must stop; parks the thread while paused.
    bool KeepGoing();

protected:
    // Lets a waiting Pause return; called by the thread when it leaves Entry.
    void AcknowledgeExit();
    CThreadGate& Gate() { return *gate_; }

private:
    std::shared_ptr<CThreadGate> gate_;
};
