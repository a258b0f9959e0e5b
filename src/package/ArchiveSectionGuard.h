#pragma once
// The one piece of process-wide archive state: at most one tar section and one zip section may
// be open at a time across all threads. The engine's tasks rely on this rule (a second open of
// the same kind answers false and leaves the first intact), so it is kept even though each
// reader carries its own section offset and size. The flags are atomic, so two threads that
// race for the same kind cannot both win.
#include <atomic>

class ArchiveSectionGuard {
public:
    enum Kind { Tar = 0, Zip = 1 };

    explicit ArchiveSectionGuard(Kind kind) : kind_(kind) {}
    ArchiveSectionGuard(const ArchiveSectionGuard&) = delete;
    ArchiveSectionGuard& operator=(const ArchiveSectionGuard&) = delete;
    ~ArchiveSectionGuard() { Release(); }

    // True when this guard now holds its kind; false when another holder has it.
    bool Acquire();
    // Gives the kind back; nothing happens when this guard does not hold it.
    void Release();
    bool Held() const { return held_; }

private:
    Kind kind_;
    bool held_ = false;
};
