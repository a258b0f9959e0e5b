// The progress display's arithmetic: the speed of the last few seconds (not the average since the
// start), a remaining time from the first seconds on that follows the slower of the bytes' and
// the files' pace, the elapsed time from the installation's start, stalls, and shares.
#include "engine/base/TransferMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Binary multiples. For example, 10 * KB is 10240 bytes per second in the case below.
constexpr int64_t KB = 1024;
constexpr int64_t MB = 1024 * 1024;

// bytes_done counts everything finished, including files passed over, while bytes_sent counts only
// bytes actually sent. The "passed over" case shows that the speed follows sent and not done.
TransferSample At(int64_t at_ms, int64_t done, int64_t total, int64_t sent, int files, int count)
{
    TransferSample sample;
    sample.at_ms = at_ms;
    sample.bytes_done = done;
    sample.bytes_total = total;
    sample.bytes_sent = sent;
    sample.files_done = files;
    sample.file_count = count;
    return sample;
}

TEST(TransferMeter, SpeedRemainingTimeAndStalls)
{
    struct Case {
        const char* name;
        std::vector<TransferSample> samples;
        int64_t now_ms;
        double speed;       // bytes per second, -1 unknown
        int64_t remaining;  // seconds, -1 unknown
        bool stalled;
    };
    // Traces: in 15000 minus 10000 ms, 50 KB moved, giving 10 KB/s, and the 10 MB minus 50 KB left
    // takes 1019 s. For the thousand small files, the bytes need 4 s but 990 files at 2.5 per
    // second need 396 s, so 396 wins. For the passed-over files, 2 MB sent in 4 s gives 0.5 MB/s,
    // and the 4 MB left take 8 s, against under 3 s by files.
    const Case cases[] = {
        {"no speed from less than a second of reports",
         {At(0, 0, 10 * MB, 0, 0, 1), At(500, 50 * KB, 10 * MB, 50 * KB, 0, 1)}, 500, -1, -1, false},
        {"speed and remaining time follow the last five seconds, not the average since the start",
         {At(0, 0, 20 * MB, 0, 0, 2), At(10000, 10 * MB, 20 * MB, 10 * MB, 1, 2),
          At(15000, 10 * MB + 50 * KB, 20 * MB, 10 * MB + 50 * KB, 1, 2)},
         15000, 10 * KB, 1019, false},
        {"one large file: the remaining time from its bytes after three seconds",
         {At(0, 0, 10 * MB, 0, 0, 1), At(1000, 1 * MB, 10 * MB, 1 * MB, 0, 1), At(3000, 3 * MB, 10 * MB, 3 * MB, 0, 1)},
         3000, static_cast<double>(MB), 7, false},
        {"a large first file says little of the small files behind it: their pace decides",
         {At(0, 0, 10 * MB, 0, 0, 1000), At(4000, 5 * MB, 10 * MB, 5 * MB, 10, 1000)}, 4000,
         static_cast<double>(5 * MB) / 4, 396, false},
        {"files passed over as done count as done, not as speed",
         {At(0, 0, 10 * MB, 0, 0, 10), At(4000, 6 * MB, 10 * MB, 2 * MB, 6, 10)}, 4000,
         static_cast<double>(MB) / 2, 8, false},
        {"a count that goes back begins anew (the next phase of the transfer)",
         {At(0, 0, 5 * MB, 0, 0, 1), At(5000, 5 * MB, 5 * MB, 5 * MB, 1, 1), At(5100, 100 * KB, 7 * MB, 100 * KB, 0, 40)},
         5100, -1, -1, false},
        {"nothing moved for more than 30 seconds: stalled, and the speed falls to 0",
         {At(0, 0, 10 * MB, 0, 0, 5), At(1000, 1 * MB, 10 * MB, 1 * MB, 1, 5), At(31500, 1 * MB, 10 * MB, 1 * MB, 1, 5)},
         31500, 0, 126, true},
        {"no stall within 30 seconds", {At(0, 0, 10 * MB, 0, 0, 5), At(1000, 1 * MB, 10 * MB, 1 * MB, 1, 5)}, 30999,
         0, -1, false},
        {"all done: nothing remains", {At(0, 0, 2 * MB, 0, 0, 3), At(1500, 2 * MB, 2 * MB, 2 * MB, 3, 3)}, 1500,
         static_cast<double>(2 * MB) / 1.5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferMeter meter;
        // The run starts at 0, so every case measures its samples from the same origin.
        meter.StartRun(0);
        for (const TransferSample& sample : c.samples) meter.Add(sample);
        // Speeds are doubles, so they are compared within half a byte per second. -1 means
        // unknown.
        EXPECT_NEAR(meter.BytesPerSecond(c.now_ms), c.speed, 0.5);
        EXPECT_EQ(meter.RemainingSeconds(), c.remaining);
        EXPECT_EQ(meter.Stalled(c.now_ms), c.stalled);
    }
}

TEST(TransferMeter, ElapsedTimeCountsFromTheInstallationsStart)
{
    TransferMeter meter;
    // Before StartRun, elapsed time is 0 whatever the clock says.
    EXPECT_EQ(meter.ElapsedSeconds(5000), 0);  // not started
    meter.StartRun(10000);
    meter.Add(At(12000, 1 * MB, 2 * MB, 1 * MB, 0, 2));
    // A retry (or the next transfer) begins the speed anew, not the clock.
    meter.StartTransfer(70000);
    // 75500 minus the run start of 10000 is 65.5 s, reported as 65. The StartTransfer at 70000
    // does not move this origin.
    EXPECT_EQ(meter.ElapsedSeconds(75500), 65);
    // The sample at 12000 belonged to the earlier transfer, so half a second into the new one the
    // speed is unknown again.
    EXPECT_EQ(meter.BytesPerSecond(70500), -1);
    EXPECT_EQ(meter.RemainingSeconds(), -1);
}

TEST(TransferMeter, SharesInTenthsOfAPercent)
{
    struct Case {
        int64_t done, total;
        int share;
    };
    // Traces: 512 of 1024 is 500. 1 of 3 is 333, and 2 of 3 is 667, so results round to the
    // nearest tenth. 5 of 4 is capped at 1000. A zero total or a negative done gives 0.
    const Case cases[] = {{0, 0, 0},       {1023, 0, 0},   {512, 1024, 500}, {1, 3, 333},
                          {2, 3, 667},     {5, 4, 1000},   {-1, 10, 0},      {4 * MB, 4 * MB, 1000},
                          {1, 4 * MB, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TransferMeter::Share(c.done, c.total), c.share) << c.done << " of " << c.total;
    }
}

}  // namespace
