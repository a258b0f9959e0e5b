#pragma once
// A sandboxed engine over a test package: the installer object with the report recorder, which
// also answers questions and receives test reports, and helpers that run tasks to their end.
#include "engine/base/CEngineListener.h"
#include "engine/run/CInstaller.h"
#include "engine/base/CQuestionListener.h"
#include "engine/base/CTestListener.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/ReportRecorder.h"
#include "support/support.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace enginetest {

using Report = testsupport::EngineReport;
using testsupport::ReportKind;
using RecordingListener = testsupport::ReportRecorder;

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
