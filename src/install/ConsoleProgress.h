#pragma once
// What tarnwick-install shows while it works: one line per stage on standard output and, when
// that is a terminal, a progress bar with the speed and the remaining time, redrawn at most ten
// times a second. Main thread.
#include <wx/string.h>

#include <chrono>
#include <cstdint>

class ConsoleProgress {
public:
    explicit ConsoleProgress(bool terminal) : terminal_(terminal) {}

    // A new stage: ends the bar of the previous one and prints text on its own line.
    void Stage(const wxString& text);
    // overall_done of overall_total bytes; rate_bytes counts the bytes moved in this stage.
    void Progress(int64_t overall_done, int64_t overall_total, int64_t rate_bytes);
    // Ends the bar line (before other output).
    void EndBar();

private:
    using Clock = std::chrono::steady_clock;

    bool terminal_;
    bool bar_shown_ = false;
    Clock::time_point stage_start_ = Clock::now();
    Clock::time_point last_draw_{};
};

// "1.5 MB" and the like.
wxString HumanBytes(double bytes);
