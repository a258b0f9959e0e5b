#pragma once
// The arithmetic behind the progress display, kept apart from any window: how long the
// installation has run, how fast its transfer went over the last few seconds, how long the
// transfer still takes and how much of it is done. The progress page feeds it the engine's
// progress reports with the time it handled each one and shows what it works out; the tests feed
// it tables of reports. One thread (the page's); times are milliseconds of a steady clock.
#include <cstdint>
#include <deque>

// One progress report of a transfer (the package upload, the local unpack, a Loader transfer).
struct TransferSample {
    int64_t at_ms = 0;
    int64_t bytes_done = 0;   // of the whole transfer, files passed over as done already included
    int64_t bytes_total = 0;
    int64_t bytes_sent = 0;   // what this transfer moved itself (to the server or the disk)
    int files_done = 0;
    int file_count = 0;
};

class TransferMeter {
public:
    // The speed is what moved in this many milliseconds before now.
    static constexpr int64_t kSpeedWindowMs = 5000;
    // No speed is told from less than this.
    static constexpr int64_t kShortestSpanMs = 1000;
    // The remaining time is worked out once a transfer has gone on this long.
    static constexpr int64_t kFirstEstimateMs = 3000;
    // A transfer that moved nothing for longer counts as stalled.
    static constexpr int64_t kStalledMs = 30000;
    // Shares are counted in tenths of a percent (the progress bars' range).
    static constexpr int kShareRange = 1000;

    // The installation starts: the elapsed time counts from here, and a transfer starts too.
    void StartRun(int64_t now_ms);
    // A transfer (or a new attempt at one) starts: the speed and the remaining time begin anew,
    // the elapsed time goes on.
    void StartTransfer(int64_t now_ms);
    // One report. Figures that go back or totals that change (the next phase of a transfer, a
    // new pool) begin the speed and the estimate anew, as StartTransfer does.
    void Add(const TransferSample& sample);

    // Whole seconds since StartRun (0 before it).
    int64_t ElapsedSeconds(int64_t now_ms) const;
    // Bytes per second moved in the kSpeedWindowMs before now; -1 while less than
    // kShortestSpanMs of this transfer's reports lie behind.
    double BytesPerSecond(int64_t now_ms) const;
    // Seconds the transfer still takes, -1 while unknown (before kFirstEstimateMs of reports, or
    // while nothing moved). The transfer goes at the pace of its bytes or at that of its files,
    // whichever is slower: the bytes' pace for large files, the files' (a few round trips each)
    // for many small ones. The files' pace is the average since the transfer's first report; the
    // bytes' pace too until a whole speed window lies behind, then the speed of that window.
    int64_t RemainingSeconds() const;
    // True when nothing moved for longer than kStalledMs (since StartTransfer at the latest).
    bool Stalled(int64_t now_ms) const;

    // done of total in 1/range, rounded, within 0..range; 0 without a total.
    static int Share(int64_t done, int64_t total, int range = kShareRange);

private:
    struct Point {
        int64_t at_ms;
        int64_t sent;
    };
    void Restart(const TransferSample& first);

    int64_t run_start_ms_ = 0;
    bool running_ = false;
    int64_t transfer_start_ms_ = 0;
    bool have_first_ = false;
    TransferSample first_;
    TransferSample last_;
    int64_t last_move_ms_ = 0;
    std::deque<Point> window_;
};
