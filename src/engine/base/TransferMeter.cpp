/*
 * Works out the progress display's figures from a stream of samples. StartRun fixes where the
 * elapsed time starts. StartTransfer and Restart reset the per-transfer state: the first and last
 * sample, when something last moved, and a window of (time, bytes sent) points. Add appends
 * samples and restarts when figures go back or totals change. BytesPerSecond reads the window,
 * RemainingSeconds combines it with the first and last samples, and Stalled measures from the last
 * movement.
 */
#include "engine/base/TransferMeter.h"

#include <algorithm>

void TransferMeter::StartRun(int64_t now_ms)
{
    run_start_ms_ = now_ms;
    running_ = true;
    StartTransfer(now_ms);
}

void TransferMeter::StartTransfer(int64_t now_ms)
{
    transfer_start_ms_ = now_ms;
    last_move_ms_ = now_ms;
    // Without a first sample, the next Add restarts from that sample.
    have_first_ = false;
    first_ = TransferSample();
    last_ = TransferSample();
    window_.clear();
}

void TransferMeter::Restart(const TransferSample& first)
{
    have_first_ = true;
    first_ = first;
    last_ = first;
    // last_move_ms_ only moves forward, so a restart with an older sample cannot shorten the stall
    // count.
    last_move_ms_ = std::max(last_move_ms_, first.at_ms);
    window_.clear();
    window_.push_back({first.at_ms, first.bytes_sent});
}

void TransferMeter::Add(const TransferSample& sample)
{
    // A sample that goes back, or changes a total, starts anew rather than mixing two phases in
    // one rate.
    if (!have_first_ || sample.bytes_sent < last_.bytes_sent || sample.bytes_done < last_.bytes_done ||
        sample.bytes_total != last_.bytes_total || sample.file_count != last_.file_count) {
        Restart(sample);
        return;
    }
    // Only real movement, or more files done, refreshes the stall clock; a repeated sample does
    // not.
    if (sample.bytes_done != last_.bytes_done || sample.bytes_sent != last_.bytes_sent ||
        sample.files_done > last_.files_done)
        last_move_ms_ = sample.at_ms;
    // files_done never falls back within a phase, even if a sample reports fewer.
    const int files_done = std::max(sample.files_done, last_.files_done);
    last_ = sample;
    last_.files_done = files_done;
    window_.push_back({sample.at_ms, sample.bytes_sent});
    // One point at or before the window's start stays, as the speed's anchor.
    while (window_.size() > 2 && window_[1].at_ms <= sample.at_ms - kSpeedWindowMs) window_.pop_front();
}

int64_t TransferMeter::ElapsedSeconds(int64_t now_ms) const
{
    if (!running_ || now_ms < run_start_ms_) return 0;
    return (now_ms - run_start_ms_) / 1000;
}

double TransferMeter::BytesPerSecond(int64_t now_ms) const
{
    if (window_.empty()) return -1;
    // The newest point at or before the window's start, else the oldest one there is.
    const int64_t from = now_ms - kSpeedWindowMs;
    // With points at 0, 2000, 4000 and 6000 ms and now 7000, from is 2000, so the anchor is the
    // point at 2000 and the span 5000 ms.
    Point anchor = window_.front();
    for (const Point& point : window_) {
        if (point.at_ms > from) break;
        anchor = point;
    }
    const int64_t span = now_ms - anchor.at_ms;
    // Spans under kShortestSpanMs give -1 rather than a jumpy figure.
    if (span < kShortestSpanMs) return -1;
    return static_cast<double>(last_.bytes_sent - anchor.sent) * 1000.0 / static_cast<double>(span);
}

int64_t TransferMeter::RemainingSeconds() const
{
    if (!have_first_) return -1;
    const bool bytes_left = last_.bytes_done < last_.bytes_total;
    const bool files_left = last_.files_done < last_.file_count;
    // Done means neither bytes nor files left and a nonzero total; a zero total never counts as
    // done.
    if (!bytes_left && !files_left && last_.bytes_total > 0) return 0;
    const int64_t span = last_.at_ms - first_.at_ms;
    // Before kFirstEstimateMs of samples lie between the first and the last, the estimate is
    // unknown.
    if (span < kFirstEstimateMs) return -1;
    const double seconds = static_cast<double>(span) / 1000.0;
    double remaining = -1;
    // The bytes go at the present pace once a whole speed window lies behind: the first
    // seconds can overstate it (a fast start into the connection's buffers, a server that
    // throttles only later).
    const int64_t sent = last_.bytes_sent - first_.bytes_sent;
    double bytes_rate = sent > 0 ? static_cast<double>(sent) / seconds : 0;
    // Once the span reaches a whole window, the window speed at the last sample replaces the
    // average; a -1 from BytesPerSecond counts as 0.
    if (span >= kSpeedWindowMs) bytes_rate = std::max(0.0, BytesPerSecond(last_.at_ms));
    // remaining starts at -1, so each max keeps the slower pace. With 10 MB left at 1 MB/s (10 s)
    // and 40 files left at 2 files/s (20 s), the result is 20.
    if (bytes_left && bytes_rate > 0) {
        remaining = std::max(remaining, static_cast<double>(last_.bytes_total - last_.bytes_done) / bytes_rate);
    }
    const int files = last_.files_done - first_.files_done;
    if (files_left && files > 0) {
        const double rate = static_cast<double>(files) / seconds;
        remaining = std::max(remaining, static_cast<double>(last_.file_count - last_.files_done) / rate);
    }
    if (remaining < 0) return -1;
    // Rounded to the nearest second.
    return static_cast<int64_t>(remaining + 0.5);
}

// Stalled only after strictly more than kStalledMs without movement.
bool TransferMeter::Stalled(int64_t now_ms) const { return now_ms - last_move_ms_ > kStalledMs; }

int TransferMeter::Share(int64_t done, int64_t total, int range)
{
    // Half of total is added before dividing, so the share rounds to nearest: 1 of 3 in 1000 gives
    // 1001/3, shown as 333, and 2 of 3 gives 667.
    if (total <= 0 || done <= 0) return 0;
    // done at or past total gives the full range exactly, so the bar is full only when the
    // transfer is done.
    if (done >= total) return range;
    return static_cast<int>((static_cast<long double>(range) * done + total / 2) / total);
}
