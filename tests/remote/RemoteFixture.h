#pragma once
// Remote installations through the engine: a package built by tarnwick-pack from a tree, a fresh
// CInstaller over it with FTP settings for a test server, the report recorder, and the upload
// driven by the installation sequence.
#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "package/section_table.h"
#include "support/ReportRecorder.h"
#include "support/support.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace remotetest {

using Report = testsupport::EngineReport;
using testsupport::ReportKind;
using Recorder = testsupport::ReportRecorder;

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

    // Manifest choices of the next BuildAndOpen / PackAndOpen.
    std::string archive_format_ = "tar";
    bool upload_as_archive_ = false;
    // More manifest fields, as JSON members ("\"launch_page\": \"index.php\"").
    std::string manifest_extra_;

    Recorder recorder_;
    section_table table_;
    package_description description_;
    std::unique_ptr<CInstaller> installer_;
};

using testsupport::ReadTree;
std::string Log(CInstaller& installer);

}  // namespace remotetest
