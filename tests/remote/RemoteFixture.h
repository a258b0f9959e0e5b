#pragma once
// Remote installations through the engine: a package built by tarnwick-pack from a tree, a fresh
// CInstaller over it with FTP settings for a test server, and a listener that records every
// report and handles error 240 the way the progress page does.
#include "engine/CEngineEvent.h"
#include "engine/CEngineListener.h"
#include "engine/CInstaller.h"
#include "engine/CQuestionListener.h"
#include "engine/CTestListener.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/support.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace remotetest {

struct Report {
    Report(char k, int c, const wxString& t = wxString()) : kind(k), code(c), text(t) {}
    char kind;  // 's' stage, 'd' done, 'e' error, 'q' question, 't' test stage, 'f' test failed, 'o' passed
    int code;
    wxString text;
};

class Recorder : public CEngineListener, public CQuestionListener, public CTestListener {
public:
    void ReportStage(int code) override { Add({'s', code}); }
    void ReportProgress(int code, int64_t, int64_t, int64_t, int64_t, int64_t, const wxString&, int, int) override;
    void ReportDone(int code, const wxString& text) override { Add({'d', code, text}); }
    void ReportError(int code, const wxString& text, bool, bool, int) override { Add({'e', code, text}); }
    void AskYesNo(const wxString&, const wxString& text) override;
    // A report that reached the test as a queued engine event.
    void Record(const CEngineEvent& event);
    void OnTestStage(int code) override { Add({'t', code}); }
    void OnTestResult(bool) override {}
    void OnTestFailed(int, int, const wxString& text) override { Add({'f', 0, text}); }
    void OnTestsPassed() override { Add({'o', 0}); }

    std::vector<Report> Reports() const;
    bool Has(char kind, int code) const;
    wxString TextOf(char kind, int code) const;
    int Count(char kind, int code) const;
    int progress_reports() const { return progress_; }

    CInstaller* installer = nullptr;
    bool answer_yes = true;

private:
    void Add(Report report);
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    int progress_ = 0;
};

class RemoteTest : public testsupport::SandboxedTest {
protected:
    void TearDown() override;
    // Writes the tree (name -> content, "/" suffix for folders) below sandbox/src/app, builds the
    // package with tarnwick-pack and opens a CInstaller over it. modes: archive name -> mode.
    void BuildAndOpen(const std::map<std::string, std::string>& files,
                      const std::map<std::string, std::string>& modes = {});
    // The same over a tree on disk: application_folder (absolute) holds the package's one top
    // folder.
    void PackAndOpen(const std::string& application_folder, const std::map<std::string, std::string>& modes = {});
    void UseAccount(const std::string& user, const std::string& password, int port, const std::string& folder);
    // Starts a task and waits (bounded) until no worker runs.
    bool RunTask(const std::function<bool()>& start, int timeout_ms = 120000);
    // Task 0 through the installation sequence, with its rules for errors 240 and 241, ending
    // after the upload. True when done 1 came.
    bool UploadLikeTheProgressPage();
    // The tree the application's files must form below the package folder.
    std::map<std::string, std::string> ExpectedTree() const;

    Recorder recorder_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
};

using testsupport::ReadTree;
std::string Log(CInstaller& installer);

}  // namespace remotetest
