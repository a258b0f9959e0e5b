/*
 * Console output of tarnwick-install: Stage prints a line and restarts the stage clock, Progress
 * redraws a single bar line in place with a carriage return, and EndBar closes that line with a
 * newline before other output.
 */
#include "ConsoleProgress.h"

#include <cstdio>

wxString HumanBytes(double bytes)
{
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // The loop stops at TB (index 4). For example, 1572864 is divided twice to give "1.5 MB",
    // while 512 stays "512 B" with no decimals.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return wxString::Format(unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
}

void ConsoleProgress::Stage(const wxString& text)
{
    EndBar();
    stage_start_ = Clock::now();
    // A zeroed time point makes the new stage's first Progress call draw at once.
    last_draw_ = Clock::time_point{};
    std::printf("%s\n", static_cast<const char*>(text.utf8_str()));
    std::fflush(stdout);
}

void ConsoleProgress::Progress(int64_t overall_done, int64_t overall_total, int64_t rate_bytes)
{
    if (!terminal_) return;
    const Clock::time_point now = Clock::now();
    const bool finished = overall_total > 0 && overall_done >= overall_total;
    // A finished report skips the 100 ms throttle, so the last drawing shows 100%.
    if (!finished && now - last_draw_ < std::chrono::milliseconds(100)) return;
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - stage_start_).count();
    const double speed = seconds > 0 ? static_cast<double>(rate_bytes) / seconds : 0;
    const double fraction =
        overall_total > 0 ? static_cast<double>(overall_done) / static_cast<double>(overall_total) : 0;
    const int width = 30;
    // Rounded to the nearest mark: a fraction of 0.5 fills 15 of the 30 marks.
    const int filled = static_cast<int>(fraction * width + 0.5);
    wxString bar = wxString('#', filled) + wxString('-', width - filled);
    wxString left = "--:--";
    // With no speed yet, or when done exceeds total, the time stays "--:--".
    if (speed > 0 && overall_total >= overall_done) {
        const auto remaining = static_cast<long>(static_cast<double>(overall_total - overall_done) / speed);
        left = wxString::Format("%02ld:%02ld", remaining / 60, remaining % 60);
    }
    std::printf("\r[%s] %3d%%  %s/s  %s left   ", static_cast<const char*>(bar.utf8_str()),
                static_cast<int>(fraction * 100), static_cast<const char*>(HumanBytes(speed).utf8_str()),
                static_cast<const char*>(left.utf8_str()));
    std::fflush(stdout);
    bar_shown_ = true;
}

void ConsoleProgress::EndBar()
{
    if (!bar_shown_) return;
    std::printf("\n");
    std::fflush(stdout);
    bar_shown_ = false;
}
