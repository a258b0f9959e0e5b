// The installation sequence without any server or worker: an installer whose task starts only
// record their names, a front end that records what it is told and answers from a script, and
// reports fed by hand. Each row of the table gives the reports (and answers) in order and what
// the sequence must have done after each one.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "engine/run/CInstallSequence.h"
#include "engine/run/CSequenceFrontEnd.h"
#include "engine/web/CWebServerCheck.h"
#include "engine/base/EngineCodes.h"
#include "engine/run/RemainingTasks.h"
#include "support/EngineTestAccess.h"

#include <wx/event.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Every call of the sequence, engine and front end alike, as one line each.
using Calls = std::vector<std::string>;

// Replaces each task start of the installer with recording the task's name in the shared call list
// and returning true, so the sequence's choices can be checked without any worker. Reports then
// come only from the test, through HandleEvent. The calls pointer must be set before Start,
// because every override writes through it.
class ScriptedInstaller : public CInstaller {
public:
    using CInstaller::CInstaller;

    bool StartUpload() override { return Call("upload"); }
    bool StartLocalInstall() override { return Call("unpack"); }
    bool StartServerTest(CTestListener*) override { return Call("server-test"); }
    bool StartHttpTest(CTestListener*) override { return Call("http-test"); }
    bool StartLoaderCheck() override { return Call("loader"); }
    bool StartPostInstall() override { return Call("post-install"); }
    bool StartTidy() override { return Call("tidy"); }
    // The completion callback is dropped, so the end of a removal reaches the sequence only
    // through a RunRemoved input fed by the test.
    bool StartRemoveRun(CEngineListener*, const created_marks&, std::function<void(bool)>) override
    {
        return Call("remove-run");
    }
    // Pause, resume and cancel are recorded like task starts. A 240 error, for example, shows up
    // as "resume" then "cancel" before the sequence decides what to do next.
    void PauseCurrent() override { Call("pause"); }
    void ResumeCurrent() override { Call("resume"); }
    void CancelCurrent(bool) override { Call("cancel"); }
    // Answers relayed to a waiting worker are recorded with their number. The rows expect Yes to
    // arrive as "answer 0" and No as "answer 2".
    void AnswerQuestion(int value) override { Call("answer " + std::to_string(value)); }
    // Transfer rates have no effect on the sequence's calls, so they are ignored rather than
    // recorded.
    void ReportTransferRate(int) override {}
    // Reports the worker idle at once, so Interrupt's wait returns immediately and the whole
    // interrupt runs within the one call.
    bool WaitUntilIdle(int) override { return true; }

    // Shared with the front end so that installer starts and front-end notices land in one ordered
    // list, and their interleaving can be compared as a single vector.
    Calls* calls = nullptr;

private:
    // Always succeeds, so every row follows the path where a task started. The sequence's handling
    // of a refused start is not exercised here.
    bool Call(const std::string& name)
    {
        calls->push_back(name);
        return true;
    }
};

// Records what the sequence tells the user as lines in the same call list, and keeps stage lines
// in a separate list. Questions, notices and the outcome are turned into short words through
// tables indexed by their enum values.
class ScriptedFrontEnd : public CSequenceFrontEnd {
public:
    // Steps are not recorded; the rows check only questions, notices, outcomes and task starts.
    void ShowStep(SequenceStep, const wxString&) override {}
    // Only non-empty stage lines are kept, each prefixed with its code. For example, code 15 with
    // its text becomes "15 Installing ..." in the stage-flags test.
    void ShowStage(int code, const wxString& line) override
    {
        if (!line.empty()) stage_lines.push_back(std::to_string(code) + " " + line.ToStdString());
    }
    void ShowProgress(const CEngineEvent&) override {}
    // Records "ask" plus the question's kind and keeps the question itself.
    void Ask(const SequenceQuestion& question) override
    {
        // The table is indexed by the question kind's value, so its order must follow the order of
        // the kind's declaration.
        static const char* const kinds[] = {"retry",  "report",        "message", "yes-no",
                                            "create-folder", "clash", "certificate"};
        calls->push_back(std::string("ask ") + kinds[question.kind]);
        last_question = question;
    }
    // The text is appended after ": " only when it is non-empty. A done report carrying "OK" for
    // the script, for example, gives "notice script-output: OK".
    void ShowNotice(SequenceNoticeKind kind, const wxString& text) override
    {
        // Indexed by the notice kind's value, in the same order as the kind's declaration.
        static const char* const kinds[] = {"error",       "web-address", "no-web-server", "helper",
                                            "connections", "login",       "unencrypted",   "script-output",
                                            "post-install-page"};
        calls->push_back(std::string("notice ") + kinds[kind] + (text.empty() ? "" : ": " + text.ToStdString()));
    }
    // The outcome is recorded last in a run, so each row that ends shows a "finished ..." entry as
    // its final call.
    void Finished(SequenceOutcome outcome) override
    {
        static const char* const outcomes[] = {"installed", "failed", "cancelled", "rolled-back"};
        calls->push_back(std::string("finished ") + outcomes[outcome]);
    }

    // Reset by every test before a sequence is built, because one front end serves all rows of the
    // fixture.
    Calls* calls = nullptr;
    std::vector<std::string> stage_lines;
    SequenceQuestion last_question;
};

// Builds an engine report. The id says what kind of report it is (done, error, stage, test result
// or failure), and the code says which step or error it concerns.
CEngineEvent Report(int id, int code, const wxString& text = wxString())
{
    CEngineEvent event(EVT_ENGINE_REPORT, id);
    event.code = code;
    event.text = text;
    return event;
}

// One input of a row: a report, an answer to the open question, or a cancel; and the calls the
// sequence makes in response.
struct Input {
    // Applies one input to the sequence. The calls it causes are compared against expected after
    // the list is cleared, so any extra or missing call fails the input.
    std::function<void(CInstallSequence&)> act;
    Calls expected;
};

// A done report for the step named by code. The optional text carries output such as the
// post-install script's, which the sequence shows as a notice.
Input Done(int code, Calls expected, const wxString& text = wxString())
{
    return {[=](CInstallSequence& s) { s.HandleEvent(Report(ENGINE_EVENT_DONE, code, text)); }, std::move(expected)};
}

// An error report. needs_answer marks a worker that waits for a reply, so the answer is passed
// back through AnswerQuestion. extra asks for special handling, such as a silent failure or naming
// the helper page.
Input Error(int code, const wxString& text, Calls expected, bool needs_answer = false, int extra = kNoExtra)
{
    return {[=](CInstallSequence& s) {
                CEngineEvent event = Report(ENGINE_EVENT_ERROR, code, text);
                event.needs_answer = needs_answer;
                event.extra = extra;
                s.HandleEvent(event);
            },
            std::move(expected)};
}

// A report with code 0 whose id alone drives the sequence, such as the server test's result.
Input TestReport(int id, const wxString& text, Calls expected)
{
    return {[=](CInstallSequence& s) { s.HandleEvent(Report(id, 0, text)); }, std::move(expected)};
}

// A failed server test. The failure kind chooses the message, and the cause is appended to it; for
// example, "550 denied" ends the delete-failure text.
Input TestFailure(ServerTestFailure kind, const wxString& cause, Calls expected)
{
    return {[=](CInstallSequence& s) {
                CEngineEvent event = Report(ENGINE_EVENT_TEST_FAILED, 0, cause);
                event.failure = kind;
                s.HandleEvent(event);
            },
            std::move(expected)};
}

// Expects no calls by itself. In the certificate row, the question appears only with the next
// TEST_FAILURE_CERTIFICATE_UNKNOWN report.
Input UntrustedCertificate()
{
    return {[](CInstallSequence& s) {
                CEngineEvent event = Report(ENGINE_EVENT_UNTRUSTED_CERTIFICATE, 0, "CN=ftp.test");
                event.name = "AB:CD";
                s.HandleEvent(event);
            },
            {}};
}

// The end of a run's removal, with the removal result carried in extra. An incomplete result adds
// an error notice before "finished rolled-back".
Input RunRemoved(RemovalResult result, Calls expected)
{
    return {[=](CInstallSequence& s) {
                CEngineEvent event = Report(ENGINE_EVENT_DONE, DONE_RUN_REMOVED);
                event.extra = result;
                s.HandleEvent(event);
            },
            std::move(expected)};
}

// A question raised by a worker rather than by an error report. The answer goes back to the worker
// through AnswerQuestion.
Input WorkerQuestion(Calls expected)
{
    return {[](CInstallSequence& s) {
                CEngineEvent event(EVT_ENGINE_QUESTION, wxID_ANY);
                event.text = "Settings changed.";
                s.HandleEvent(event);
            },
            std::move(expected)};
}

Input Answer(int answer, Calls expected)
{
    return {[=](CInstallSequence& s) { s.Answer(answer); }, std::move(expected)};
}

Input Cancel(Calls expected)
{
    return {[](CInstallSequence& s) { s.Cancel(); }, std::move(expected)};
}

Input RollBack(Calls expected)
{
    return {[](CInstallSequence& s) { s.RollBack(); }, std::move(expected)};
}

// The two answers every row uses. Yes retries or accepts; No gives up, cancels or declines.
const int Yes = ANSWER_OK;
const int No = ANSWER_CANCEL;

// One scenario of the table: how the installer and the options are set, the calls Start must make,
// then the ordered inputs.
struct Row {
    const char* name;
    // Chooses the first task: remote starts with "upload", local with "unpack".
    bool remote = true;
    bool after_config = false;    // the package runs its script after the configuration
    bool alternative = false;     // the alternative Loader transfer is chosen while the task runs
    // Also turns on the web-server test, so these rows start with "server-test" instead of the
    // upload.
    bool check_location = false;  // tarnwick-install's checks before the tasks
    Calls first;                  // the calls of Start
    std::vector<Input> inputs;
    // The connection count expected at the end. Most rows keep the default 5; the 240 row expects
    // 1 after halving 5 to 2 and then 2 to 1 by integer division.
    int connections_after = 5;
};

// Builds a real package in the sandbox for every installer, and keeps its description and section
// table in members so that RemainingTasks can be called after Make.
class InstallSequenceTest : public EngineTest {
protected:
    // Uses a different sandbox folder depending on whether the script runs after the
    // configuration.
    std::unique_ptr<ScriptedInstaller> Make(bool after_config)
    {
        PackageSpec contents;
        contents.post_install_after_config = after_config;
        return Make(contents, after_config ? "late" : "pkg");
    }
    // Every call overwrites description_ and table_. The callers give each package its own folder.
    // The file under app gives the package a folder that later messages and addresses name.
    std::unique_ptr<ScriptedInstaller> Make(PackageSpec contents, const std::string& folder)
    {
        description_ = package_description();
        contents.files["app/index.php"] = "<?php";
        const std::string package = BuildPackage(InSandbox(folder), contents);
        // EXPECT rather than ASSERT, so a table that cannot be read is reported and the test goes
        // on with the installer.
        EXPECT_TRUE(ReadSectionTable(package, table_));
        // The installer's path lies inside home/driver, so that folder is created first.
        std::filesystem::create_directories(InSandbox("home/driver"));
        auto installer = std::make_unique<ScriptedInstaller>(description_, table_, InSandbox("home/driver/x"),
                                                             package, "1", "0", "");
        installer->calls = &calls_;
        return installer;
    }

    Calls calls_;
    // The target of each poster. The tests hand reports straight to HandleEvent instead of through
    // it.
    wxEvtHandler queue_;
    ScriptedFrontEnd front_;
};

TEST_F(InstallSequenceTest, FollowsEveryReportAsTheProgressPageDoes)
{
    const wxString helper_text = "A page has been uploaded to your server";
    // Reading the rows: after a 240 error the sequence halves the connections and restarts the
    // upload until it reaches one, then asks. After RollBack, the stopped task's late error and
    // done reports, a second RollBack and an answer to a question that was still open all cause no
    // calls. A cancel during removal ends the run at once, so the removal's report changes
    // nothing.
    const std::vector<Row> rows = {
        {"remote chain", true, false, false, false, {"upload"},
         {Done(DONE_UPLOAD, {"loader"}), Done(DONE_LOADER_CHECK, {"post-install"}),
          Done(DONE_POST_INSTALL, {"tidy"}), Done(DONE_TIDY, {"finished installed"})}},
        {"local chain", false, false, false, false, {"unpack"},
         {Done(DONE_LOCAL_INSTALL, {"loader"}), Done(DONE_LOADER_CHECK, {"post-install"}),
          Done(DONE_POST_INSTALL, {"tidy"}), Done(DONE_TIDY, {"finished installed"})}},
        {"post-install deferred to the configuration", true, true, false, false, {"upload"},
         {Done(DONE_UPLOAD, {"loader"}), Done(DONE_LOADER_CHECK, {"tidy"}), Done(DONE_TIDY, {"finished installed"})}},
        {"script output shown beside the progress, and the tidy follows", true, false, false, false, {"upload"},
         {Done(DONE_POST_INSTALL, {"notice script-output: OK", "tidy"}, "OK")}},
        {"upload error: Yes retries, No gives up with the tidy", true, false, false, false, {"upload"},
         {Error(ERROR_UPLOAD, "lost", {"ask retry"}), Answer(Yes, {"upload"}), Error(ERROR_UPLOAD, "lost", {"ask retry"}),
          Answer(No, {"notice error: lost", "tidy"}), Done(DONE_TIDY, {"finished failed"})}},
        {"unpack error: Yes retries, No gives up with the tidy", false, false, false, false, {"unpack"},
         {Error(ERROR_LOCAL_INSTALL, "full", {"ask retry"}), Answer(Yes, {"unpack"}),
          Error(ERROR_LOCAL_INSTALL, "full", {"ask retry"}), Answer(No, {"notice error: full", "tidy"}),
          Done(DONE_TIDY, {"finished failed"})}},
        {"240 halves the connections down to one, then asks", true, false, false, false, {"upload"},
         {Error(ERROR_TOO_MANY_CONNECTIONS, "refused", {"resume", "cancel", "notice connections: 2", "upload"}),
          Error(ERROR_TOO_MANY_CONNECTIONS, "refused", {"resume", "cancel", "notice connections: 1", "upload"}),
          Error(ERROR_TOO_MANY_CONNECTIONS, "refused", {"resume", "cancel", "ask retry"}), Answer(Yes, {"upload"}),
          Error(ERROR_TOO_MANY_CONNECTIONS, "refused", {"resume", "cancel", "ask retry"}),
          Answer(No, {"notice error: refused", "tidy"}), Done(DONE_TIDY, {"finished failed"})},
         1},
        {"241 asks; Yes runs the upload again, No gives up with the tidy", true, false, false, false, {"upload"},
         {Error(ERROR_PERMISSIONS, "550", {"resume", "cancel", "ask retry"}), Answer(Yes, {"upload"}),
          Error(ERROR_PERMISSIONS, "550", {"resume", "cancel", "ask retry"}),
          Answer(No,
                 {"notice error: An error was encountered while setting permissions on the FTP server.\nThe server "
                  "returned the following response:\n\n550",
                  "tidy"}),
          Done(DONE_TIDY, {"finished failed"})}},
        {"Loader question: OK lets the worker go on, Cancel gives up", true, false, false, false, {"upload"},
         {Done(DONE_UPLOAD, {"loader"}), Error(ERROR_LOADER, "try again?", {"ask report"}, true),
          Answer(Yes, {"answer 0"}), Error(ERROR_LOADER, "try again?", {"ask report"}, true),
          Answer(No, {"answer 2", "notice error: try again?", "tidy"}), Done(DONE_TIDY, {"finished failed"})}},
        {"Loader failure after the alternative transfer was chosen runs the check again", true, false, true, false,
         {"upload"},
         {Done(DONE_UPLOAD, {"loader"}), Error(ERROR_LOADER, "no host", {"ask report"}),
          Answer(Yes, {"notice error: no host", "loader"}), Done(DONE_LOADER_CHECK, {"post-install"})}},
        {"silent Loader failure gives up without a message", true, false, false, false, {"upload"},
         {Error(ERROR_LOADER, kSilentErrorText, {"tidy"}, false, kExtraSilent)}},
        {"a Loader text that happens to read SKIP is shown", true, false, false, false, {"upload"},
         {Error(ERROR_LOADER, kSilentErrorText, {"ask report"}),
          Answer(Yes, {"notice error: SKIP", "tidy"})}},
        {"Loader helper page is named", true, false, false, false, {"upload"},
         {Error(ERROR_LOADER, helper_text, {"ask report"}, false, kExtraLoaderHelperPage),
          Answer(Yes, {"notice helper: http://pkg.test/app/quorvex/quorvex-loader-helper.php",
                       "notice error: " + helper_text.ToStdString(), "tidy"})}},
        {"other errors only show; reports meanwhile wait for the OK", true, false, false, false, {"upload"},
         {Error(ERROR_TIDY, "cannot delete", {"ask message"}), Done(DONE_TIDY, {}),
          Answer(Yes, {"finished installed"})}},
        {"a worker's question is answered through the installer", false, false, false, false, {"unpack"},
         {WorkerQuestion({"ask yes-no"}), Answer(No, {"answer 2"})}},
        {"cancel while uploading", true, false, false, false, {"upload"}, {Cancel({"cancel", "finished cancelled"})}},
        {"cancel in the Loader check", true, false, false, false, {"upload"},
         {Done(DONE_UPLOAD, {"loader"}), Cancel({"cancel", "finished cancelled"})}},
        {"cancel in the post-install script", true, false, false, false, {"upload"},
         {Done(DONE_LOADER_CHECK, {"post-install"}), Cancel({"cancel", "finished cancelled"})}},
        {"cancel in the tidy", true, false, false, false, {"upload"},
         {Done(DONE_POST_INSTALL, {"tidy"}), Cancel({"cancel", "finished cancelled"}), Done(DONE_TIDY, {})}},
        {"server test clash: Yes tests again, then the upload", true, false, false, true, {"server-test"},
         {TestFailure(TEST_FAILURE_CLASH, "", {"ask clash"}), Answer(Yes, {"server-test"}),
          TestReport(ENGINE_EVENT_TEST_RESULT, "", {"upload"})}},
        {"server test failure gives up", true, false, false, true, {"server-test"},
         {TestFailure(TEST_FAILURE_DELETE, "550 denied",
                      {"notice error: Unable to delete a temporary file on the FTP server,\nalthough creation of a "
                       "temporary folder\nand uploading of a test file was possible.\nPlease check permissions on "
                       "the target FTP server.\n\nLast response from FTP server:\n550 denied",
                       "tidy"})}},
        {"server test clash refused gives up without a message", true, false, false, true, {"server-test"},
         {TestFailure(TEST_FAILURE_CLASH, "", {"ask clash"}), Answer(No, {"tidy"})}},
        {"unknown certificate: Yes pins it and tests again, No gives up with the failure", true, false, false, true,
         {"server-test"},
         {UntrustedCertificate(),
          TestFailure(TEST_FAILURE_CERTIFICATE_UNKNOWN, "not verified", {"ask certificate"}),
          Answer(Yes, {"server-test"}), UntrustedCertificate(),
          TestFailure(TEST_FAILURE_CERTIFICATE_UNKNOWN, "not verified", {"ask certificate"}),
          Answer(No, {"notice error: not verified", "tidy"})}},
        {"a reply quoting the password shows it masked", true, false, false, true, {"server-test"},
         {TestFailure(TEST_FAILURE_LOGIN, "530 Login incorrect for s3cret-pw",
                      {"notice error: 530 Login incorrect for ****", "tidy"})}},
        {"back during the upload removes the run; the stopped task's last reports are passed over", true, false,
         false, false, {"upload"},
         {RollBack({"cancel", "remove-run"}), Error(ERROR_UPLOAD, "aborted", {}), Done(DONE_UPLOAD, {}),
          RollBack({}), RunRemoved(REMOVAL_COMPLETE, {"finished rolled-back"})}},
        {"back while a question is open: the answer comes too late to start anything", true, false, false, false,
         {"upload"},
         {Error(ERROR_UPLOAD, "lost", {"ask retry"}), RollBack({"cancel", "remove-run"}), Answer(Yes, {}),
          RunRemoved(REMOVAL_COMPLETE, {"finished rolled-back"})}},
        {"back in the Loader check whose removal leaves something says so", false, false, false, false, {"unpack"},
         {Done(DONE_LOCAL_INSTALL, {"loader"}), RollBack({"cancel", "remove-run"}),
          RunRemoved(REMOVAL_INCOMPLETE,
                     {"notice error: It was not possible to delete some files or folders\nfrom the folder 'app'.\n\nYou may "
                "need to delete these items manually.\n",
                      "finished rolled-back"})}},
        {"cancel while the run is removed ends at once", true, false, false, false, {"upload"},
         {RollBack({"cancel", "remove-run"}), Cancel({"cancel", "finished cancelled"}),
          RunRemoved(REMOVAL_COMPLETE, {})}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls_.clear();
        // A fresh installer per row, so the step flags, the connection count and the log start
        // anew.
        std::unique_ptr<ScriptedInstaller> installer = Make(row.after_config);
        // Settings are written through the test access before the sequence is built. With the web
        // server disabled, no row reaches the HTTP test.
        EngineTestAccess::Settings(*installer).remote = row.remote;
        EngineTestAccess::Settings(*installer).local_dir = InSandbox("");
        EngineTestAccess::Settings(*installer).http_url = "http://pkg.test/";
        EngineTestAccess::Settings(*installer).http_enabled = false;
        // Lets the login row check that a reply quoting the password is shown with the password
        // masked.
        EngineTestAccess::Settings(*installer).ftp_password = "s3cret-pw";
        front_.calls = &calls_;
        CEngineEventPoster poster(&queue_);
        // Constructed per row, so no question or state carries over from the previous scenario.
        CInstallSequence sequence(*installer, front_);
        SequenceOptions options;
        options.check_location = row.check_location;
        options.test_web_server = row.check_location;
        // The calls made by Start alone are compared before any input.
        sequence.Start(poster, options);
        EXPECT_EQ(calls_, row.first);
        // Set after Start, so the flag is seen while the Loader task runs. In that row, a Loader
        // error answered with Yes shows the error and starts the check again instead of tidying.
        if (row.alternative) EngineTestAccess::Progress(*installer).alternative_loader = true;
        for (size_t i = 0; i < row.inputs.size(); ++i) {
            SCOPED_TRACE("input " + std::to_string(i));
            calls_.clear();
            row.inputs[i].act(sequence);
            EXPECT_EQ(calls_, row.inputs[i].expected);
        }
        // Checked after all inputs, so it reflects every halving the row caused.
        EXPECT_EQ(EngineTestAccess::Connections(*installer), row.connections_after);
    }
}

// Follows one remote run through done and stage reports, checking the step flags each done sets,
// the attempt numbers on repeated Loader transfers, the log entry for the script output, and that
// a finished sequence ignores later reports.
TEST_F(InstallSequenceTest, StepFlagsAndTheLoaderAttemptCount)
{
    std::unique_ptr<ScriptedInstaller> installer = Make(false);
    EngineTestAccess::Settings(*installer).remote = true;
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    CInstallSequence sequence(*installer, front_);
    sequence.Start(poster, SequenceOptions());
    // Start makes the poster the installer's listener; after the tidy, the listener is cleared
    // again.
    EXPECT_EQ(installer->Listener(), &poster);

    sequence.HandleEvent(Report(ENGINE_EVENT_DONE, DONE_UPLOAD));
    EXPECT_TRUE(EngineTestAccess::Settings(*installer).steps.package_uploaded);
    // One check then three transfers. The first transfer's line is plain, and each repeat adds its
    // attempt number: 2, then 3.
    for (int code : {STAGE_LOADER_CHECK, STAGE_LOADER_TRANSFER, STAGE_LOADER_TRANSFER, STAGE_LOADER_TRANSFER})
        sequence.HandleEvent(Report(ENGINE_EVENT_STAGE, code));
    const std::vector<std::string> lines = {"5 Installing Quorvex Loaders", "15 Installing Quorvex Loaders",
                                            "15 Installing Quorvex Loaders (attempt 2)",
                                            "15 Installing Quorvex Loaders (attempt 3)"};
    EXPECT_EQ(front_.stage_lines, lines);
    EXPECT_EQ(sequence.CurrentStage(), STAGE_LOADER_TRANSFER);
    sequence.HandleEvent(Report(ENGINE_EVENT_DONE, DONE_LOADER_CHECK));
    EXPECT_TRUE(EngineTestAccess::Settings(*installer).steps.product_verified);
    // The output contains a newline, which the log writes as the two characters backslash and n,
    // so the entry stays on one line.
    sequence.HandleEvent(Report(ENGINE_EVENT_DONE, DONE_POST_INSTALL, "Database ready\nOK"));
    EXPECT_TRUE(EngineTestAccess::Settings(*installer).steps.post_install_script);
    // The script's output goes to the log (on its line) as well as to the front end.
    std::string log;
    ASSERT_TRUE(installer->Log().ReadLog(log));
    EXPECT_NE(log.find("Post-install script output: Database ready\\nOK\n"), std::string::npos);
    sequence.HandleEvent(Report(ENGINE_EVENT_DONE, DONE_TIDY));
    EXPECT_TRUE(sequence.IsFinished());
    EXPECT_FALSE(sequence.Failed());
    // Finished: the poster is no longer the installer's listener, and late reports change nothing.
    EXPECT_EQ(installer->Listener(), nullptr);
    calls_.clear();
    // A late done report for the upload starts nothing once the run has finished.
    sequence.HandleEvent(Report(ENGINE_EVENT_DONE, DONE_UPLOAD));
    EXPECT_TRUE(calls_.empty());
}

// A missing local folder is offered for creation before any task. No fails at once without a tidy;
// Yes creates the nested folder and goes on to the server test. The server test runs even though
// test_web_server stays false.
TEST_F(InstallSequenceTest, MissingLocalFolderIsCreatedOnlyOnYes)
{
    for (const int answer : {No, Yes}) {
        SCOPED_TRACE(answer == Yes ? "Yes" : "No");
        calls_.clear();
        std::unique_ptr<ScriptedInstaller> installer = Make(false);
        // Separate folders per answer, so the No case checks a folder that was never made.
        const std::string folder = InSandbox(answer == Yes ? "made/here" : "not/made");
        EngineTestAccess::Settings(*installer).remote = false;
        EngineTestAccess::Settings(*installer).local_dir = folder;
        front_.calls = &calls_;
        CEngineEventPoster poster(&queue_);
        CInstallSequence sequence(*installer, front_);
        SequenceOptions options;
        options.check_location = true;
        sequence.Start(poster, options);
        EXPECT_EQ(calls_, Calls{"ask create-folder"});
        calls_.clear();
        sequence.Answer(answer);
        if (answer == Yes) EXPECT_EQ(calls_, Calls{"server-test"});
        else EXPECT_EQ(calls_, (Calls{"notice error: " + folder + " does not exist.\n", "finished failed"}));
        EXPECT_EQ(std::filesystem::is_directory(folder), answer == Yes);
    }
}

TEST_F(InstallSequenceTest, LocalFolderThatCannotBeMadeFailsNamingTheFolder)
{
    testsupport::WriteFile(InSandbox("plain-file"), "x");
    std::unique_ptr<ScriptedInstaller> installer = Make(false);
    EngineTestAccess::Settings(*installer).remote = false;
    EngineTestAccess::Settings(*installer).local_dir = InSandbox("plain-file/www/shop");
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    CInstallSequence sequence(*installer, front_);
    SequenceOptions options;
    options.check_location = true;
    sequence.Start(poster, options);
    calls_.clear();
    sequence.Answer(Yes);
    // The first folder that cannot be made is named, with the system's reason.
    ASSERT_EQ(calls_.size(), 2u);
    // rfind from position 0 tests for a prefix. The system's reason follows it, with its wording
    // left unchecked.
    EXPECT_EQ(calls_[0].rfind("notice error: Unable to create folder:\n" + InSandbox("plain-file/www") + "\n", 0), 0u)
        << calls_[0];
    // Strictly longer than the prefix plus an empty reason, so some reason text must be present.
    EXPECT_GT(calls_[0].size(), ("notice error: Unable to create folder:\n" + InSandbox("plain-file/www") + "\n\n").size());
    EXPECT_EQ(calls_[1], "finished failed");
}

}  // namespace

namespace {
// Shorthands for the tests below that feed reports without comparing calls.
CEngineEvent DoneReport(int code) { return Report(ENGINE_EVENT_DONE, code); }
CEngineEvent ReportOf(int id, int code, const wxString& text = wxString()) { return Report(id, code, text); }
}  // namespace

// Going back restores the step flags the run started with; a failure names its cause, as the
// log's last line does.
TEST_F(InstallSequenceTest, GoingBackRestoresTheStepsAndAFailureNamesItsCause)
{
    std::unique_ptr<ScriptedInstaller> installer = Make(false);
    EngineTestAccess::Settings(*installer).remote = false;
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    {
        CInstallSequence sequence(*installer, front_);
        sequence.Start(poster, SequenceOptions());
        sequence.HandleEvent(DoneReport(DONE_LOCAL_INSTALL));
        EXPECT_TRUE(EngineTestAccess::Settings(*installer).steps.package_uploaded);
        sequence.RollBack();
        EXPECT_TRUE(sequence.RollingBack());
        // RollBack clears package_uploaded, which the local install's done had set, restoring the
        // flags the run started with.
        EXPECT_FALSE(EngineTestAccess::Settings(*installer).steps.package_uploaded);
    }
    // The expected calls inside these inputs are not compared here; only the failure cause and the
    // log's last line are checked.
    const struct {
        const char* name;
        std::vector<Input> inputs;
        std::string cause;
    } cases[] = {
        {"unpack given up", {Error(ERROR_LOCAL_INSTALL, "disk full", {}), Answer(No, {})}, "disk full"},
        {"Loader question cancelled",
         {Done(DONE_LOCAL_INSTALL, {}), Error(ERROR_LOADER, "no host", {}, true), Answer(No, {})},
         "no host"},
        {"silent Loader failure", {Error(ERROR_LOADER, kSilentErrorText, {}, false, kExtraSilent)}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs a new sequence on the same installer, so the log grows and only its final
        // line is compared.
        CInstallSequence sequence(*installer, front_);
        sequence.Start(poster, SequenceOptions());
        for (const Input& input : c.inputs) input.act(sequence);
        sequence.HandleEvent(DoneReport(DONE_TIDY));
        ASSERT_TRUE(sequence.Failed());
        EXPECT_EQ(sequence.FailureCause(), c.cause);
        std::string log;
        installer->Log().ReadLog(log);
        // For example, "disk full" gives "Installation failed: disk full\n", and the silent Loader
        // failure, with its empty cause, gives "Installation failed\n".
        const std::string last = "Installation failed" + (c.cause.empty() ? "" : ": " + c.cause) + "\n";
        ASSERT_GE(log.size(), last.size());
        EXPECT_EQ(log.substr(log.size() - last.size()), last);
    }
}

// Without the web server the Loader check cannot ask about the Loaders, and a requested
// post-install script cannot run: the installation ends well but is not finished, and says what
// remains.
TEST_F(InstallSequenceTest, WithoutTheWebServerTheLoadersAndTheScriptRemain)
{
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "with the web server" : "without it");
        PackageSpec contents;
        // Encoded files and a requested script both depend on the web server: the first for the
        // Loader check, the second for running the script.
        contents.encoded_files = true;
        contents.post_install_script = "setup/post.php";
        std::unique_ptr<ScriptedInstaller> installer = Make(contents, web ? "web" : "noweb");
        EngineTestAccess::Settings(*installer).remote = true;
        EngineTestAccess::Settings(*installer).http_enabled = web;
        front_.calls = &calls_;
        CEngineEventPoster poster(&queue_);
        CInstallSequence sequence(*installer, front_);
        sequence.Start(poster, SequenceOptions());
        // The same four done reports are fed in both cases. Without the web server the run still
        // ends well, but neither step flag is set.
        for (int done : {DONE_UPLOAD, DONE_LOADER_CHECK, DONE_POST_INSTALL, DONE_TIDY})
            sequence.HandleEvent(DoneReport(done));
        ASSERT_TRUE(sequence.IsFinished());
        EXPECT_FALSE(sequence.Failed());
        const install_steps& steps = EngineTestAccess::Settings(*installer).steps;
        EXPECT_EQ(steps.product_verified, web);
        EXPECT_EQ(steps.post_install_script, web);
        // What remains is derived from the package description, whether the web server is used,
        // and the recorded steps. It is the inverse of the flags here.
        const remaining_tasks remaining = RemainingTasks(description_, web, steps);
        EXPECT_EQ(remaining.loader_check, !web);
        EXPECT_EQ(remaining.post_install, !web);
    }
}

// Checks RemainingTasks alone, case by case, for the package settings and web server use. No
// sequence runs; only package_uploaded is marked done.
TEST_F(InstallSequenceTest, WhatRemainsDependsOnWhatThePackageAsks)
{
    install_steps uploaded;
    uploaded.package_uploaded = true;
    const struct {
        const char* name;
        bool encoded, interactive, after_config;
        std::string script;
        bool web;
        bool loaders, script_remains;
    } cases[] = {
        {"plain package without the web server", false, false, false, "", false, false, false},
        {"encoded files without the web server", true, false, false, "", false, true, false},
        {"interactive script: Finish opens it", false, true, false, "post.php", true, false, false},
        {"interactive script without the web server", false, true, false, "post.php", false, false, true},
        {"script run by the configuration tool", false, false, true, "post.php", false, false, false},
        {"requested script that did not run", false, false, false, "post.php", true, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackageSpec contents;
        contents.encoded_files = c.encoded;
        contents.post_install_interactive = c.interactive;
        contents.post_install_after_config = c.after_config;
        contents.post_install_script = c.script;
        // The installer is discarded; the call is made only so that description_ holds this case's
        // package.
        Make(contents, "case" + std::to_string(n++));
        const remaining_tasks remaining = RemainingTasks(description_, c.web, uploaded);
        EXPECT_EQ(remaining.loader_check, c.loaders);
        EXPECT_EQ(remaining.post_install, c.script_remains);
    }
}

// tarnwick-install's steps before the tasks, as the pages take them: a relative folder is
// refused with the location page's text; without a web address the installation goes on
// without the web server and says why in the web server page's words; the HTTP test's reports
// set their flags on this thread, and a login needed is told with its own text.
TEST_F(InstallSequenceTest, StepsBeforeTheTasksAsThePagesTakeThem)
{
    // The notice expected when no web address is given names the application from the package.
    const wxString need = "notice no-web-server: " + CWebServerCheck::NeedText("Test App");
    // Built once and captured by value in the login case, with extra marking it as a login
    // requirement rather than a plain failure.
    CEngineEvent login = ReportOf(ENGINE_EVENT_ERROR, ERROR_HTTP_TEST, kWebLoginNeededText);
    login.extra = kExtraWebLoginNeeded;
    const struct {
        const char* name;
        bool remote;
        std::string local_dir;
        wxString address;
        Calls first;
        std::vector<Input> inputs;
        bool address_verified, server_verified;
    } cases[] = {
        {"relative local folder", false, "www/shop", "http://web.test/",
         {"notice error: Please enter an absolute path.", "finished failed"}, {}, false, false},
        {"no web address", true, "", "http://",
         {"server-test"}, {TestReport(ENGINE_EVENT_TEST_RESULT, "", {need.ToStdString(), "upload"})}, false, false},
        {"web server verified", true, "", "http://web.test/", {"server-test"},
         {TestReport(ENGINE_EVENT_TEST_RESULT, "", {"http-test"}),
          {[](CInstallSequence& s) {
               // A test result with code 1 starts nothing by itself but sets both progress flags
               // checked at the end of the case.
               s.HandleEvent(ReportOf(ENGINE_EVENT_TEST_RESULT, 1));
           },
           {}},
          Done(DONE_HTTP_TEST, {"upload"})},
         true, true},
        {"login needed", true, "", "http://web.test/", {"server-test"},
         {TestReport(ENGINE_EVENT_TEST_RESULT, "", {"http-test"}),
          {[login](CInstallSequence& s) { s.HandleEvent(login); },
           {"notice login: Authorization is required to obtain access to this web site.", "tidy"}},
          Done(DONE_TIDY, {"finished failed"})},
         false, false},
        {"web server test failed", true, "", "http://web.test/", {"server-test"},
         {TestReport(ENGINE_EVENT_TEST_RESULT, "", {"http-test"}),
          Error(ERROR_HTTP_TEST, "Unable to connect", {"notice error: Unable to connect", "tidy"})},
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls_.clear();
        std::unique_ptr<ScriptedInstaller> installer = Make(false);
        EngineTestAccess::Settings(*installer).remote = c.remote;
        EngineTestAccess::Settings(*installer).local_dir = c.local_dir;
        EngineTestAccess::Settings(*installer).http_url = c.address;
        // The web server is enabled in every case, so only the address decides whether the HTTP
        // test runs.
        EngineTestAccess::Settings(*installer).http_enabled = true;
        front_.calls = &calls_;
        CEngineEventPoster poster(&queue_);
        CInstallSequence sequence(*installer, front_);
        SequenceOptions options;
        options.check_location = true;
        options.test_web_server = true;
        sequence.Start(poster, options);
        EXPECT_EQ(calls_, c.first);
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            SCOPED_TRACE("input " + std::to_string(i));
            calls_.clear();
            c.inputs[i].act(sequence);
            EXPECT_EQ(calls_, c.inputs[i].expected);
        }
        // The progress flags are atomics, read with load after the inputs.
        EXPECT_EQ(EngineTestAccess::Progress(*installer).web_address_verified.load(), c.address_verified);
        EXPECT_EQ(EngineTestAccess::Progress(*installer).server_verified.load(), c.server_verified);
    }
}

// A run that nobody watches tries the Loader step again only as often as it may; then the
// question counts as Cancel and is the failure's reason.
TEST_F(InstallSequenceTest, LoaderQuestionsPastTheRunsRetriesCountAsCancel)
{
    std::unique_ptr<ScriptedInstaller> installer = Make(false);
    EngineTestAccess::Settings(*installer).remote = true;
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    CInstallSequence sequence(*installer, front_);
    SequenceOptions options;
    // Allows one repeat. The first Loader question is shown and answered Yes; the second is
    // answered Cancel ("answer 2") without asking, its text becomes the error, the tidy follows,
    // and the log records the count.
    options.loader_retries = 1;
    sequence.Start(poster, options);
    const std::vector<Input> inputs = {
        Done(DONE_UPLOAD, {"loader"}), Error(ERROR_LOADER, "no host", {"ask report"}, true), Answer(Yes, {"answer 0"}),
        Error(ERROR_LOADER, "no host", {"answer 2", "notice error: no host", "tidy"}, true),
        Done(DONE_TIDY, {"finished failed"})};
    for (const Input& input : inputs) {
        calls_.clear();
        input.act(sequence);
        EXPECT_EQ(calls_, input.expected);
    }
    std::string log;
    installer->Log().ReadLog(log);
    EXPECT_NE(log.find("The Loader step was tried again 1 times: giving up.\n"), std::string::npos);
}

// Stopped from outside: the running task is cancelled, the temporary files go, then the end.
TEST_F(InstallSequenceTest, InterruptCancelsThenTidies)
{
    std::unique_ptr<ScriptedInstaller> installer = Make(false);
    EngineTestAccess::Settings(*installer).remote = true;
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    CInstallSequence sequence(*installer, front_);
    sequence.Start(poster, SequenceOptions());
    calls_.clear();
    // The task is resumed before it is cancelled, then the tidy starts and the outcome is
    // reported, all within this call because the installer reports idle at once. Interrupt also
    // returns true once the run has ended, doing nothing.
    EXPECT_TRUE(sequence.Interrupt(1000));
    EXPECT_EQ(calls_, (Calls{"resume", "cancel", "tidy", "finished cancelled"}));
    EXPECT_TRUE(sequence.IsFinished());
    calls_.clear();
    EXPECT_TRUE(sequence.Interrupt(1000));  // once ended, nothing more
    EXPECT_TRUE(calls_.empty());
}

// The end of tarnwick-install's run is the done page's final step: an interactive script's
// address is named for the user to open, and its step is recorded.
TEST_F(InstallSequenceTest, FinalStepNamesTheInteractiveScript)
{
    // An interactive post-install script with a web address. After the tidy, the script's address
    // is given as a notice before the outcome, and the script's step flag is set.
    PackageSpec contents;
    contents.post_install_script = "setup/post.php";
    contents.post_install_interactive = true;
    std::unique_ptr<ScriptedInstaller> installer = Make(contents, "interactive");
    EngineTestAccess::Settings(*installer).remote = true;
    EngineTestAccess::Settings(*installer).http_url = "http://web.test/";
    EngineTestAccess::Settings(*installer).http_enabled = true;
    front_.calls = &calls_;
    CEngineEventPoster poster(&queue_);
    CInstallSequence sequence(*installer, front_);
    SequenceOptions options;
    options.save_record = true;
    sequence.Start(poster, options);
    for (int done : {DONE_UPLOAD, DONE_LOADER_CHECK, DONE_POST_INSTALL}) sequence.HandleEvent(DoneReport(done));
    calls_.clear();
    sequence.HandleEvent(DoneReport(DONE_TIDY));
    // The address is the web address joined with the app folder and the script's path.
    EXPECT_EQ(calls_, (Calls{"notice post-install-page: http://web.test/app/setup/post.php", "finished installed"}));
    EXPECT_TRUE(EngineTestAccess::Settings(*installer).steps.post_install_script);
}
