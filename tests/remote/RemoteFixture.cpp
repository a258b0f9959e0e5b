/*
 * Fixture code for remote installations. BuildAndOpen writes an application tree into the sandbox
 * and passes its parent folder to PackAndOpen. PackAndOpen adds the helper scripts and a manifest,
 * runs tarnwick-pack, reads the package's section table and opens a CInstaller over it, with the
 * recorder as both listener and question listener. UseAccount then points that installer's
 * settings at an FTP server on loopback, and RunTask or UploadLikeTheProgressPage drive tasks on
 * it. TearDown detaches the recorder before the installer is destroyed.
 */
#include "RemoteFixture.h"

#include "engine/run/CBatchSequence.h"
#include "engine/base/EngineCodes.h"
#include "support/EngineTestAccess.h"

#include <wx/utils.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace remotetest {

void RemoteTest::TearDown()
{
    // installer_ is still null when PackAndOpen failed before creating it, so the listeners are
    // cleared only when there is an installer.
    if (installer_) {
        installer_->SetListener(nullptr);
        installer_->SetQuestionListener(nullptr);
        installer_.reset();
    }
    SandboxedTest::TearDown();
}

void RemoteTest::BuildAndOpen(const std::map<std::string, std::string>& files,
                              const std::map<std::string, std::string>& modes)
{
    const std::string app = InSandbox("src/app/myapp");
    for (const auto& [name, content] : files) {
        // A name ending in '/' stands for a folder: "data/" makes src/app/myapp/data with no file
        // in it.
        if (name.back() == '/') fs::create_directories(app + "/" + name);
        else WriteFile(app + "/" + name, content);
    }
    // Made even for an empty map, so the application folder exists when the package is built.
    fs::create_directories(app);
    // The parent folder is passed, so myapp is the package's one top folder; mode keys are
    // prefixed with "myapp/" to match.
    PackAndOpen(InSandbox("src/app"), modes);
}

void RemoteTest::PackAndOpen(const std::string& application_folder, const std::map<std::string, std::string>& modes)
{
    const std::string src = InSandbox("src");
    // Every package gets a localised readme and the ping and untar scripts that the manifest names
    // below.
    WriteFile(src + "/locale-files/en/readme.txt", "readme");
    WriteFile(src + "/ping.php", "<?php echo 'pong';");
    WriteFile(src + "/untar.php", "<?php // untar");
    std::string archive_modes;
    // Entries are joined in the map's key order; {"a.php":"0644","b":"0755"} gives "myapp/a.php":
    // "0644", "myapp/b": "0755".
    for (const auto& [name, mode] : modes)
        archive_modes += std::string(archive_modes.empty() ? "" : ", ") + "\"myapp/" + name + "\": \"" + mode + "\"";
    WriteFile(src + "/manifest.json",
              "{\"application_folder\": \"" + application_folder +
                  "\", \"localised_files\": \"locale-files\", \"archive\": \"" + archive_format_ +
                  "\", \"upload_as_archive\": " + (upload_as_archive_ ? "true" : "false") + ",\n"
                  " \"package_name\": \"Remote Test\", \"package_folder_name\": \"pkg\",\n" +
                  (manifest_extra_.empty() ? std::string() : " " + manifest_extra_ + ",\n") +
                  " \"ping_script\": {\"name\": \"ping.php\", \"file\": \"ping.php\"},\n"
                  " \"untar_script\": {\"name\": \"untar.php\", \"file\": \"untar.php\"},\n"
                  " \"archive_modes\": {" +
                  archive_modes + "}}\n");
    const std::string package = InSandbox("package.run");
    std::string output;
    // On failure, the ASSERT returns only from this function and prints the tool's combined
    // output; the installer is then never created.
    ASSERT_EQ(RunCommand("'" + testsupport::ProgramPath("tarnwick-pack") + "' build -m '" + src +
                             "/manifest.json' -o '" + package + "' --no-driver 2>&1",
                         &output),
              0)
        << output;
    // table_ must be filled before the CInstaller below is built from it.
    ASSERT_TRUE(ReadSectionTable(package, table_));
    const std::string driver = InSandbox("home/driver");
    fs::create_directories(driver);
    installer_ = std::make_unique<CInstaller>(description_, table_, driver + "/tarnwick-install", package, "1", "0", "");
    ASSERT_TRUE(installer_->PackageLoaded());
    // The recorder keeps the installer pointer and answers every question with yes until a test
    // changes answer_yes.
    recorder_.installer = installer_.get();
    recorder_.answer_yes = true;
    installer_->SetListener(&recorder_);
    installer_->SetQuestionListener(&recorder_);
}

void RemoteTest::UseAccount(const std::string& user, const std::string& password, int port, const std::string& folder)
{
    // Needs an installer, so it must follow BuildAndOpen or PackAndOpen; the settings are changed
    // in place.
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    settings.remote = true;
    settings.ftp_host = "127.0.0.1";
    settings.ftp_user = wxString::FromUTF8(user);
    settings.ftp_password = wxString::FromUTF8(password);
    settings.ftp_port = port;
    settings.ftp_dir = wxString::FromUTF8(folder);
}

bool RemoteTest::RunTask(const std::function<bool()>& start, int timeout_ms)
{
    // When start() returns false there is no wait. The result is false when the wait runs out of
    // time.
    return start() && installer_->WaitUntilIdle(timeout_ms);
}

bool RemoteTest::UploadLikeTheProgressPage()
{
    CBatchSequence run(*installer_);
    run.answer_yes = recorder_.answer_yes;
    // While the sequence runs, its reports are forwarded to the recorder, so Has() below sees
    // them.
    run.on_report = [this](const CEngineEvent& event) { recorder_.Record(event); };
    SequenceOptions options;
    options.transfer_only = true;
    const SequenceOutcome outcome = run.Run(options);
    // The sequence has handed the reports back: the recorder hears the next tasks directly.
    installer_->SetListener(&recorder_);
    installer_->SetQuestionListener(&recorder_);
    // Both are needed: the sequence's outcome and the upload's done report.
    return outcome == OUTCOME_INSTALLED && recorder_.Has(ReportKind::Done, DONE_UPLOAD);
}

std::map<std::string, std::string> RemoteTest::ExpectedTree() const
{
    std::map<std::string, std::string> expected;
    // The source tree read back from disk, in the same form ReadTree gives for the server's copy.
    for (const auto& [name, content] : ReadTree(InSandbox("src/app/myapp"))) expected[name] = content;
    return expected;
}

std::string Log(CInstaller& installer)
{
    std::string text;
    // The run's whole log as one string, for substring checks.
    installer.Log().ReadLog(text);
    return text;
}

}  // namespace remotetest
