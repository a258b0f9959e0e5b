// The engine's core: entry name mapping, the report event, control without a worker, tasks that
// are already done, and pause/resume/cancel under stress.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "package/ArchiveEntryPath.h"
#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/base/EngineCodes.h"
#include "support/EngineTestAccess.h"

#include <wx/event.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

using namespace enginetest;

// The first path component is replaced by the package folder: "app/x.php" with "pkg" gives
// "pkg/x.php". With an empty folder, the component and its separator vanish, so "app/" maps to "".
// A name without a separator stays as it is. Backslashes count as separators and are kept in the
// result.
TEST(ArchiveEntryPath, MapsTopFolderToPackageFolder)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* mapped;
    } cases[] = {
        {"app/x.php", "pkg", "pkg/x.php"},   {"app/x.php", "", "x.php"},
        {"app/", "pkg", "pkg/"},             {"app/", "", ""},
        {"x.php", "pkg", "x.php"},           {"app\\sub\\x.php", "pkg", "pkg\\sub\\x.php"},
        {"app/a/b/c.txt", "my app", "my app/a/b/c.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(MapEntryName(c.name, c.folder), c.mapped) << c.name << " / " << c.folder;
}

// ".." only counts as a whole component, so "app/..x/y" and "app/x.." stay contained while
// "app/.." does not. A leading slash or backslash and a drive letter, with or without a slash, are
// refused. The empty name counts as contained.
TEST(ArchiveEntryPath, RefusesNamesThatLeaveTheTarget)
{
    struct Case {
        const char* name;
        bool contained;
    } cases[] = {
        {"app/x.php", true},     {"x.php", true},         {"", true},
        {"app/..x/y", true},     {"app/x..", true},       {"../x", false},
        {"app/../../x", false},  {"app/..", false},       {"/etc/passwd", false},
        {"\\windows\\x", false}, {"C:/x", false},         {"c:x", false},
        {"app\\..\\..\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsContainedPath(c.name), c.contained) << c.name;
}

namespace {

// Records every engine report event delivered to it, by value and in delivery order, so a test can
// inspect them after draining the queue.
class EventSink : public wxEvtHandler {
public:
    EventSink() { Bind(EVT_ENGINE_REPORT, [this](CEngineEvent& e) { events.push_back(e); }); }
    // Loops until the handler's pending queue is null or empty, so every event the poster queued
    // is handled on the test thread before the checks run.
    void ProcessQueued()
    {
        // ProcessPendingEvents handles one queued event per call.
        while (m_pendingEvents != nullptr && !m_pendingEvents->IsEmpty()) ProcessPendingEvents();
    }
    std::vector<CEngineEvent> events;
};

}  // namespace

// Each of the six calls posts exactly one event. With six posts, WaitForPostAfter(5, 0) is true
// and WaitForPostAfter(6, 0) is false, so it tells whether more than the given count has been
// posted.
TEST(CEngineEventPoster, QueuesEveryReportAsEngineEvent)
{
    EventSink sink;
    CEngineEventPoster poster(&sink);
    poster.ReportStage(STAGE_LOCAL_UNPACK);
    poster.ReportProgress(STAGE_LOCAL_UNPACK, 10, 20, 30, 40, 50, "x.php", 3, 9);
    poster.ReportDone(DONE_TIDY, "done text");
    poster.ReportError(ERROR_LOADER, "error text", true, true, kExtraLoaderHelperPage);
    poster.OnServerTestFailed(TEST_FAILURE_LOGIN, 550, 9, "refused");
    poster.OnWebAddressFound("http://found/");
    EXPECT_TRUE(sink.events.empty());  // queued, not handled on the caller's thread
    EXPECT_EQ(poster.Posted(), 6u);
    EXPECT_TRUE(poster.WaitForPostAfter(5, 0));
    EXPECT_FALSE(poster.WaitForPostAfter(6, 0));
    sink.ProcessQueued();
    ASSERT_EQ(sink.events.size(), 6u);
    // All reports share one event type and are told apart only by their id.
    for (const CEngineEvent& e : sink.events) EXPECT_EQ(e.GetEventType(), 12000);
    EXPECT_EQ(sink.events[0].GetId(), 5003);
    EXPECT_EQ(sink.events[0].code, STAGE_LOCAL_UNPACK);
    const CEngineEvent& progress = sink.events[1];
    EXPECT_EQ(progress.GetId(), 5000);
    // The sum 10+20+30+40+50 = 150 checks that all five numbers arrive, without pinning which
    // field holds which.
    EXPECT_EQ(progress.item_done + progress.overall_done + progress.item_total + progress.overall_total +
                  progress.rate_bytes,
              150);
    EXPECT_EQ(progress.name, "x.php");
    EXPECT_EQ(progress.index, 3);
    EXPECT_EQ(progress.count, 9);
    EXPECT_EQ(sink.events[2].GetId(), 5002);
    EXPECT_EQ(sink.events[2].text, "done text");
    const CEngineEvent& error = sink.events[3];
    EXPECT_EQ(error.GetId(), 5001);
    EXPECT_TRUE(error.offer_report && error.needs_answer);
    EXPECT_EQ(error.extra, kExtraLoaderHelperPage);
    const CEngineEvent& failed = sink.events[4];
    // For a failed server test, the 550 lands in code, the 9 in extra, and the failure kind in its
    // own field.
    EXPECT_EQ(failed.GetId(), ENGINE_EVENT_TEST_FAILED);
    EXPECT_EQ(failed.code, 550);
    EXPECT_EQ(failed.extra, 9);
    EXPECT_EQ(failed.text, "refused");
    EXPECT_EQ(failed.failure, TEST_FAILURE_LOGIN);
    EXPECT_EQ(sink.events[5].GetId(), ENGINE_EVENT_WEB_ADDRESS_FOUND);
    EXPECT_EQ(sink.events[5].text, "http://found/");
}

// A worker reports after every block; the handler hears a stage's progress at most every
// interval, but always the first report after another one and the report that completes it.
TEST(CEngineEventPoster, ThinsProgressButKeepsItsTurningPoints)
{
    EventSink sink;
    CEngineEventPoster poster(&sink);
    poster.ReportStage(STAGE_LOCAL_UNPACK);
    // A thousand reports of one stage come in a tight loop. Only done = 1 (the first report) and
    // done = 1000 (done equals total) are certain to pass. The reports in between fall inside the
    // interval.
    for (int64_t done = 1; done <= 1000; ++done)
        poster.ReportProgress(STAGE_LOCAL_UNPACK, done, done, 1000, 1000, 0, "big.php", 1, 1);
    // A report of another stage passes at once, even inside the interval.
    poster.ReportProgress(STAGE_UPLOAD, 1, 1, 10, 10, 0, "other stage", 1, 1);
    poster.ReportDone(DONE_LOCAL_INSTALL, "");
    // A progress report that follows a Done report also passes at once.
    poster.ReportProgress(STAGE_UPLOAD, 2, 2, 10, 10, 0, "after a report", 1, 1);
    sink.ProcessQueued();
    std::vector<int64_t> unpack;
    std::vector<wxString> names;
    for (const CEngineEvent& e : sink.events) {
        if (e.GetId() != ENGINE_EVENT_PROGRESS) continue;
        if (e.code == STAGE_LOCAL_UNPACK) unpack.push_back(e.overall_done);
        else names.push_back(e.name);
    }
    ASSERT_GE(unpack.size(), 2u);
    EXPECT_LT(unpack.size(), 100u);  // the loop takes far less than 100 intervals
    EXPECT_EQ(unpack.front(), 1);
    EXPECT_EQ(unpack.back(), 1000);
    EXPECT_EQ(names, (std::vector<wxString>{"other stage", "after a report"}));
    // The last progress report is posted, not held back for a later interval.
    EXPECT_EQ(sink.events.back().GetId(), ENGINE_EVENT_PROGRESS);
}

class EngineCoreTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        PackageSpec contents;
        // Enough blocks for a worker to be caught at its check points.
        for (int i = 0; i < 40; ++i) contents.files["app/f" + std::to_string(100 + i)] = std::string(64 * 1024, 'a' + i % 26);
        Open(BuildPackage(InSandbox("pkg"), contents));
    }
};

// With no task started, every control call and the transfer-rate report must return without
// starting a worker or producing a report.
TEST_F(EngineCoreTest, ControlWithoutWorkerDoesNothing)
{
    installer_->PauseCurrent();
    installer_->ResumeCurrent();
    installer_->CancelCurrent();
    installer_->AnswerQuestion(ANSWER_OK);
    EngineTestAccess::ReportTransferRate(*installer_, 100);
    EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u);
    EXPECT_TRUE(listener_.Reports().empty());
}

TEST_F(EngineCoreTest, UploadedPackageReportsDoneAtOnce)
{
    // With this step marked done, each task reports its Stage and then its Done, and does nothing
    // in between.
    EngineTestAccess::Settings(*installer_).steps.package_uploaded = true;
    UseLocalFolder(InSandbox("target"));
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartUpload(*installer_); }));
    const std::vector<Report> reports = listener_.Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].kind, ReportKind::Stage);
    EXPECT_EQ(reports[0].code, 2);
    EXPECT_EQ(reports[1].kind, ReportKind::Done);
    EXPECT_EQ(reports[1].code, 2);
    EXPECT_EQ(reports[2].kind, ReportKind::Stage);
    EXPECT_EQ(reports[2].code, 1);
    EXPECT_EQ(reports[3].kind, ReportKind::Done);
    EXPECT_EQ(reports[3].code, 1);
    // The missing target/app shows that nothing was unpacked.
    EXPECT_FALSE(std::filesystem::exists(InSandbox("target/app")));
}

TEST_F(EngineCoreTest, PauseResumeCancelStress)
{
    UseLocalFolder(InSandbox("target"));
    std::filesystem::create_directories(InSandbox("target"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    // The loop stops after 150 rounds or 60 seconds, whichever comes first. Round 0 pauses,
    // resumes, pauses and cancels; round 1 pauses, resumes and cancels; round 2 pauses and
    // cancels.
    for (; rounds < 150 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        ASSERT_TRUE(EngineTestAccess::StartLocalInstall(*installer_));
        if (rounds % 3 != 2) {
            installer_->PauseCurrent();
            installer_->ResumeCurrent();
        }
        if (rounds % 2 == 0) installer_->PauseCurrent();  // cancel a paused worker too
        installer_->CancelCurrent();
        // No worker may still run once CancelCurrent has returned, paused or not.
        EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u) << "round " << rounds;
    }
    // At least ten rounds must fit before the deadline.
    EXPECT_GE(rounds, 10);
    // Whatever was interrupted, a last run completes the installation.
    listener_.Clear();
    // Leftovers of the cancelled runs must not stop a full run from installing all forty files.
    ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartLocalInstall(*installer_); }));
    EXPECT_TRUE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
    EXPECT_EQ(ReadTree(InSandbox("target/app")).size(), 40u);
}

TEST_F(EngineCoreTest, CancelWakesWorkerWaitingForAnswer)
{
    ASSERT_TRUE(InstallLocal(InSandbox("first")));
    listener_.Clear();
    listener_.answer_questions = false;
    UseLocalFolder(InSandbox("second"));
    ASSERT_TRUE(EngineTestAccess::StartLocalInstall(*installer_));
    // With answer_questions off, the worker stays blocked at its question until it is answered or
    // cancelled. Up to 20 seconds are allowed for it to get there.
    ASSERT_TRUE(testsupport::WaitFor([&] { return listener_.Has(ReportKind::Question, 0); }, std::chrono::seconds(20)));
    installer_->CancelCurrent();
    EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u);
    EXPECT_FALSE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
    EXPECT_EQ(ReadTree(InSandbox("first/app")).count("f100"), 1u);  // a cancel answers No
}

// The progress page pauses while a Loader question is open: the pause must return, and the answer
// and the cancel that follow must still reach the worker.
TEST_F(EngineCoreTest, PauseDuringQuestionLeavesAnswerAndCancelWorking)
{
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "answer, then cancel" : "cancel");
        const std::string round = answer ? "answered/" : "cancelled/";
        listener_.answer_questions = true;
        ASSERT_TRUE(InstallLocal(InSandbox(round + "first")));
        listener_.Clear();
        listener_.answer_questions = false;
        UseLocalFolder(InSandbox(round + "second"));
        ASSERT_TRUE(EngineTestAccess::StartLocalInstall(*installer_));
        ASSERT_TRUE(testsupport::WaitFor([&] { return listener_.Has(ReportKind::Question, 0); }, std::chrono::seconds(20)));

        // The pause runs on its own thread, so a hang shows up as a timeout instead of blocking
        // the test.
        auto paused = std::async(std::launch::async, [&] { installer_->PauseCurrent(); });
        if (paused.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "PauseCurrent did not return while a question was open\n");
            // _Exit ends the process without running destructors, which would otherwise wait for
            // the stuck thread.
            std::_Exit(1);  // the waiting thread can never be joined
        }
        if (answer) {
            // Yes: the worker deletes the first installation's files and installs once resumed.
            installer_->AnswerQuestion(ANSWER_OK);
            installer_->ResumeCurrent();
            EXPECT_TRUE(installer_->WaitUntilIdle(60000));
            EXPECT_TRUE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
        } else {
            installer_->CancelCurrent();
            EXPECT_EQ(EngineTestAccess::RunningWorkers(*installer_), 0u);
            EXPECT_FALSE(listener_.Has(ReportKind::Done, DONE_LOCAL_INSTALL));
        }
        // f100 of the first installation survives exactly when the question was cancelled: a Yes
        // removes it, a cancel leaves it.
        EXPECT_EQ(std::filesystem::exists(InSandbox(round + "first/app/f100")), !answer);
    }
}

namespace {

// Counts the entries of /proc/self/task, one per thread of the process on Linux.
std::size_t ThreadsOfThisProcess()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace

// The engine's destruction cancels a running worker and joins it: no thread of its own is left,
// so none of a worker's per-thread clean-up (the C library's, OpenSSL's) can still be running
// when the program exits behind it.
TEST_F(EngineCoreTest, DestroyingTheEngineEndsItsWorkers)
{
    UseLocalFolder(InSandbox("target"));
    // The baseline is taken with the fixture's installer already open and idle.
    const std::size_t before = ThreadsOfThisProcess();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(EngineTestAccess::StartLocalInstall(*installer_));
        // Open resets installer_ first, destroying it while its worker runs. The thread count must
        // be back at the baseline right after.
        Open(table_.path.ToStdString());
        EXPECT_EQ(ThreadsOfThisProcess(), before) << "round " << i;
        // The new installer starts from fresh settings, so the local folder has to be set again.
        UseLocalFolder(InSandbox("target"));
    }
}
