#include "EngineFixture.h"

#include <filesystem>

namespace enginetest {

void RecordingListener::ReportProgress(int code, int64_t, int64_t overall_done, int64_t, int64_t, int64_t,
                                       const wxString& name, int index, int)
{
    if (on_progress) on_progress(index);
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the last progress report of a code is kept: enough for the checks, and cheap.
    if (!reports_.empty() && reports_.back().kind == 'p' && reports_.back().code == code) reports_.pop_back();
    reports_.push_back({'p', code, name, index, overall_done});
}

void RecordingListener::AskYesNo(const wxString& caption, const wxString& text)
{
    Add({'q', 0, text});
    if (answer_questions) installer->AnswerQuestion(answer_yes ? ANSWER_OK : ANSWER_CANCEL);
}

std::vector<Report> RecordingListener::Reports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

void RecordingListener::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.clear();
}

bool RecordingListener::Has(char kind, int code) const
{
    for (const Report& report : Reports()) {
        if (report.kind == kind && report.code == code) return true;
    }
    return false;
}

wxString RecordingListener::TextOf(char kind, int code) const
{
    for (const Report& report : Reports()) {
        if (report.kind == kind && report.code == code) return report.text;
    }
    return wxString();
}

void RecordingListener::Add(Report report)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(std::move(report));
}

void EngineTest::Open(const std::string& package_path)
{
    installer_.reset();
    description_ = package_description();
    ASSERT_TRUE(ReadSectionTable(package_path, table_));
    const std::string driver = InSandbox("home/driver");
    std::filesystem::create_directories(driver);
    installer_ = std::make_unique<CInstaller>(description_, table_, driver + "/tarnwick-install", package_path,
                                              "1", "0", "");
    listener_.installer = installer_.get();
    installer_->SetListener(&listener_);
    installer_->SetQuestionListener(&listener_);
}

void EngineTest::UseLocalFolder(const std::string& target)
{
    // The install location page creates the folder before the tasks run.
    std::filesystem::create_directories(target);
    engine_settings& settings = installer_->Settings();
    settings.remote = false;
    settings.local_dir = wxString::FromUTF8(target) + "/";
}

bool EngineTest::RunTask(const std::function<bool()>& start)
{
    if (!start()) return false;
    return installer_->WaitUntilIdle(60000);
}

bool EngineTest::InstallLocal(const std::string& target)
{
    UseLocalFolder(target);
    CInstaller& installer = *installer_;
    return RunTask([&] { return installer.StartServerTest(&listener_); }) &&
           RunTask([&] { return installer.StartLocalInstall(); }) && listener_.Has('d', 2);
}

}  // namespace enginetest
