#pragma once
// Upgrades against real servers: vsftpd on loopback whose account folder `php -S` serves (PHP as
// the FTP account's user, as on a hosting account). A version of the application is installed
// with the engine's own upload; the next version is opened over the same account, and the
// upgrade's parts run on a worker of the test's own.
#include "RemoteFixture.h"

#include "engine/base/CInstallerThread.h"
#include "engine/base/CTaskContext.h"
#include "engine/base/EngineCodes.h"
#include "engine/base/PackageInventory.h"
#include "engine/base/UpgradePlan.h"
#include "engine/remote/ServerInventory.h"
#include "support/EngineTestAccess.h"
#include "support/FtpDaemon.h"
#include "support/PhpServer.h"

#include <filesystem>
#include <functional>

namespace remotetest {

using Tree = std::map<std::string, std::string>;

// Runs body on a worker that never joins the engine's list of workers; the test joins it.
class BodyWorker : public CInstallerThread {
public:
    BodyWorker(CInstaller& engine, std::function<void(CInstallerThread&)> body)
        : CInstallerThread(EngineTestAccess::TaskOwner(engine), TASK_NONE, 4343, engine.TakeSettings(),
                           EngineTestAccess::Settings(engine).steps),
          body_(std::move(body))
    {
    }
protected:
    ExitCode Entry() override
    {
        body_(*this);
        return nullptr;
    }
    void OnExit() override { AcknowledgeExit(); }

private:
    std::function<void(CInstallerThread&)> body_;
};

class UpgradeTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        namespace fs = std::filesystem;
        fs::permissions(InSandbox(""), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        ASSERT_TRUE(ftp_.Start(InSandbox("ftp"))) << ftp_.Error();
        web_.RunAs("ftp");
        ASSERT_TRUE(web_.Start(ftp_.AccountFolder(), InSandbox("php.log"))) << web_.Error();
    }

    // Packs files as the version in folder name and opens it over the account, server test passed.
    void OpenVersion(const std::string& name, const Tree& files, UploadMode mode = UploadMode::Files)
    {
        installer_.reset();
        for (const auto& [path, content] : files) {
            if (path.back() == '/') std::filesystem::create_directories(InSandbox(name + "/myapp/" + path));
            else testsupport::WriteFile(InSandbox(name + "/myapp/" + path), content);
        }
        PackAndOpen(InSandbox(name));
        UseAccount(ftp_.User(), ftp_.Password(), ftp_.Port(), "pub/");
        EngineTestAccess::Settings(*installer_).http_url = web_.Url();
        EngineTestAccess::Settings(*installer_).upload_mode = mode;
        // An installed version is there: the clash is what an upgrade expects.
        EngineTestAccess::Progress(*installer_).clash_accepted = true;
        recorder_.Clear();
        ASSERT_TRUE(RunTask([&] { return installer_->StartServerTest(&recorder_); }));
        ASSERT_TRUE(recorder_.Has(ReportKind::TestsPassed, 0))
            << recorder_.TextOf(ReportKind::TestFailed, 0) << Log(*installer_);
    }
    // A fresh installation of files, tidied.
    void InstallVersion(const std::string& name, const Tree& files)
    {
        OpenVersion(name, files);
        ASSERT_TRUE(UploadLikeTheProgressPage()) << Log(*installer_);
        ASSERT_TRUE(RunTask([&] { return EngineTestAccess::StartTidy(*installer_); }));
    }

    // Runs body on a worker of its own and waits for it.
    void OnWorker(const std::function<void(CInstallerThread&)>& body)
    {
        BodyWorker worker(*installer_, body);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        worker.Wait();
    }

    std::string Package() const { return ftp_.AccountFolder() + "/pkg"; }
    std::string WorkFolderName() const { return installer_->TakeSettings().work_dir_name.ToStdString(); }
    // The files below the package folder (folders and the work folder left out).
    Tree Files() const
    {
        Tree files;
        const std::string work = WorkFolderName() + "/";
        for (const auto& [path, content] : ReadTree(Package()))
            if (path.back() != '/' && path.rfind(work, 0) != 0) files[path] = content;
        return files;
    }
    // What the driver's helper leaves if it is not removed (helper, archive, side files, probe).
    std::vector<std::string> HelperFilesLeft() const
    {
        std::vector<std::string> left;
        for (const auto& [path, content] : ReadTree(ftp_.AccountFolder())) {
            const std::string name = path.substr(path.find_last_of('/', path.size() - 2) + 1);
            if (name.rfind("tw-unpack-", 0) == 0 || name.rfind("tw-probe-", 0) == 0) left.push_back(path);
        }
        return left;
    }

    static file_inventory InventoryOf(const Tree& files, bool digests = true)
    {
        file_inventory inventory;
        for (const auto& [path, content] : files) {
            if (path.back() == '/') continue;
            Sha256Digest digest;
            digest.Update(content.data(), content.size());
            inventory[wxString::FromUTF8(path)] = {content.size(), digests ? digest.Finish() : std::string()};
        }
        return inventory;
    }

    // An inventory as text (path -> "SIZE SHA256"), to compare and print.
    static Tree Shown(const file_inventory& inventory)
    {
        Tree shown;
        for (const auto& [path, entry] : inventory)
            shown[path.utf8_string()] = std::to_string(entry.size) + " " + entry.sha256;
        return shown;
    }

    testsupport::FtpDaemon ftp_;
    testsupport::PhpServer web_;
};

}  // namespace remotetest
