#pragma once
// A sandboxed engine over a test package: the installer object with a recording listener that
// also answers questions and receives test reports, and helpers that run tasks to their end.
#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CQuestionListener.h"
#include "engine/CTestListener.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/support.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace enginetest {

struct Report {
    char kind;  // 's' stage, 'p' progress, 'd' done, 'e' error, 'q' question, 't' test text
    int code = 0;
    wxString text;
    int index = 0;
    int64_t overall_done = 0;
};

class RecordingListener : public CEngineListener, public CQuestionListener, public CTestListener {
public:
    void ReportStage(int code) override { Add({'s', code, wxString()}); }
    void ReportProgress(int code, int64_t, int64_t overall_done, int64_t, int64_t, int64_t, const wxString& name,
                        int index, int) override;
    void ReportDone(int code, const wxString& text) override { Add({'d', code, text}); }
    void ReportError(int code, const wxString& text, bool, bool, int) override { Add({'e', code, text}); }
    void AskYesNo(const wxString& caption, const wxString& text) override;
    void OnTestStage(int code) override { Add({'t', code, wxString()}); }
    void OnTestResult(bool found) override { Add({'t', found ? 1 : 0, "result"}); }
    void OnTestFailed(int, int, const wxString& text) override { Add({'t', -1, text}); }
    void OnTestsPassed() override { Add({'t', 0, "passed"}); }

    std::vector<Report> Reports() const;
    void Clear();
    bool Has(char kind, int code) const;
    // Text of the first report of this kind and code; empty when none.
    wxString TextOf(char kind, int code) const;

    CInstaller* installer = nullptr;
    bool answer_yes = false;
    bool answer_questions = true;  // false: questions stay unanswered (a cancel must wake them)
    // Called on the worker thread for each progress report with the file index.
    std::function<void(int index)> on_progress;

private:
    void Add(Report report);
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

class EngineTest : public testsupport::SandboxedTest {
protected:
    // Builds (when needed) and opens the package: a fresh CInstaller over it.
    void Open(const std::string& package_path);
    // Local settings with target (a folder path without trailing "/").
    void UseLocalFolder(const std::string& target);
    // Starts a task and waits until it ended; false when it could not start or did not end.
    bool RunTask(const std::function<bool()>& start);
    // Task 2 then task 1, as the pages do.
    bool InstallLocal(const std::string& target);

    RecordingListener listener_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
};

}  // namespace enginetest
