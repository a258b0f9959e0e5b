// The configuration tool's task chain without a window: the files are read, then saved; a
// failed task is asked about once and runs again on Yes, gives up on No; the end marks the
// installation configured and saves its record only when every file differs from its default.
// A local installation below the sandbox stands in for the server.
#include "EngineFixture.h"
#include "EnginePackage.h"

#include "engine/run/CConfigChain.h"
#include "engine/base/CEngineEvent.h"
#include "engine/base/CEngineEventPoster.h"
#include "state/install_records.h"
#include "support/EngineTestAccess.h"

#include <wx/event.h>

#include <deque>
#include <filesystem>
#include <functional>

using namespace enginetest;
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const char kDefault[] = "<?php $title = 'Shop';\n";
const char kConfigPath[] = "conf/settings.php";

// Records what the chain tells the tool ("read started", "retry: ...") and answers its retry
// questions in order, running each answer's preparation first.
class RecordingTool : public wxEvtHandler, public CConfigFrontEnd {
public:
    struct answer {
        bool yes;
        std::function<void()> before;
    };

    void TaskStarted(ConfigTask task) override { calls.push_back(Name(task) + " started"); }
    void ShowScriptOutput(const wxString& output) override { calls.push_back("output: " + output.ToStdString()); }
    void OpenAddress(const wxString& address) override { calls.push_back("open: " + address.ToStdString()); }
    void TaskDone(ConfigTask task) override { calls.push_back(Name(task) + " done"); }
    bool AskRetry(const wxString& text) override
    {
        calls.push_back("retry: " + text.ToStdString());
        if (answers.empty()) return false;
        const answer next = answers.front();
        answers.pop_front();
        if (next.before) next.before();
        return next.yes;
    }
    bool AskPassword(wxString*) override
    {
        calls.push_back("password");
        return false;
    }
    void GaveUp() override { calls.push_back("gave up"); }

    // Hands the queued reports to the chain until it is idle; false when it is not within 60 s.
    bool RunUntilIdle(CConfigChain& chain)
    {
        for (int round = 0; round < 600 && chain.Busy(); ++round) {
            const uint64_t seen = poster.Posted();
            while (m_pendingEvents != nullptr && !m_pendingEvents->IsEmpty()) ProcessPendingEvents();
            if (chain.Busy()) poster.WaitForPostAfter(seen, 100);
        }
        return !chain.Busy();
    }

    CEngineEventPoster poster{this};
    std::vector<std::string> calls;
    std::deque<answer> answers;

private:
    static std::string Name(ConfigTask task) { return task == CONFIG_READ ? "read" : "save"; }
};

class ConfigChainTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        tool_.Bind(EVT_ENGINE_REPORT, [this](CEngineEvent& event) { chain_->HandleEvent(event); });
    }

    void OpenPackage(PackageSpec package)
    {
        package.config_files = {kConfigPath};
        package.config_digests = {Md5Hex(kDefault)};
        package.files = {{"app/index.php", "<?php"}};
        Open(BuildPackage(InSandbox("pkg"), package));
        UseLocalFolder(InSandbox("www"));
        WriteFile(ConfigFile(), kDefault);
        chain_ = std::make_unique<CConfigChain>(*installer_, description_, tool_);
    }

    std::string ConfigFile() const { return InSandbox("www/app/") + kConfigPath; }

    void Read()
    {
        chain_->Start(tool_.poster);
        ASSERT_TRUE(tool_.RunUntilIdle(*chain_));
    }
    void Save(const wxString& content)
    {
        chain_->Save({content});
        ASSERT_TRUE(tool_.RunUntilIdle(*chain_));
    }

    bool ConfiguredRecorded()
    {
        install_records records;
        records.Open(EngineTestAccess::Settings(*installer_), description_);
        for (const wxString& key : records.List()) {
            if (records.ReadSteps(key).product_configured) return true;
        }
        return false;
    }

    void TearDown() override
    {
        chain_.reset();
        EngineTest::TearDown();
    }

    RecordingTool tool_;
    std::unique_ptr<CConfigChain> chain_;
};

TEST_F(ConfigChainTest, ReadsThenSavesAndRecordsTheConfiguredInstallation)
{
    OpenPackage({});
    Read();
    ASSERT_EQ(chain_->Stored(), std::vector<wxString>{kDefault});
    EXPECT_EQ(chain_->StateOf(0, kDefault), ConfigFileState::Unconfigured);
    EXPECT_EQ(chain_->StateOf(0, "edited"), ConfigFileState::Unsaved);
    EXPECT_FALSE(chain_->AllConfigured());

    Save("<?php $title = 'My Shop';\n");
    EXPECT_EQ(tool_.calls, (std::vector<std::string>{"read started", "read done", "save started", "save done"}));
    EXPECT_EQ(ReadFile(ConfigFile()), "<?php $title = 'My Shop';\n");
    EXPECT_EQ(chain_->StateOf(0, chain_->Stored()[0]), ConfigFileState::Configured);

    chain_->Finish(true);
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.product_configured)
        << "a cancelled tool records nothing";
    chain_->Finish(false);
    EXPECT_TRUE(EngineTestAccess::Settings(*installer_).steps.product_configured);
    EXPECT_TRUE(ConfiguredRecorded());
}

TEST_F(ConfigChainTest, FilesNotReadOrLeftAtTheirDefaultAreNotRecordedAsConfigured)
{
    OpenPackage({});
    chain_->Finish(false);
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.product_configured) << "nothing read yet";
    Read();
    chain_->Finish(false);
    EXPECT_FALSE(EngineTestAccess::Settings(*installer_).steps.product_configured);
    EXPECT_FALSE(ConfiguredRecorded());
}

// A failed task asks once with its message and "Retry?"; Yes runs the same task again, No gives up.
TEST_F(ConfigChainTest, AFailedTaskIsRetriedOnYesAndGivenUpOnNo)
{
    struct Case {
        const char* name;
        bool fail_save;  // else the read fails: the file is missing
        bool retry;
        std::vector<std::string> after_failure;
    } cases[] = {
        {"read, Yes", false, true, {"read started", "read done"}},
        {"read, No", false, false, {"gave up"}},
        {"save, Yes", true, true, {"save started", "save done"}},
        {"save, No", true, false, {"gave up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool_.calls.clear();
        OpenPackage({});
        const std::string file = ConfigFile();
        // A folder where the file should be cannot be written; a missing file cannot be read.
        const std::function<void()> repair = [file] {
            fs::remove_all(file);
            WriteFile(file, kDefault);
        };
        if (!c.fail_save) fs::remove(file);
        tool_.answers = {{c.retry, c.retry ? repair : std::function<void()>()}};
        chain_->Start(tool_.poster);
        ASSERT_TRUE(tool_.RunUntilIdle(*chain_));
        if (c.fail_save) {
            fs::remove(file);
            fs::create_directories(file);
            Save("changed");
        }
        const std::size_t failure = c.fail_save ? 3 : 1;
        ASSERT_GT(tool_.calls.size(), failure);
        const std::string& question = tool_.calls[failure];
        const std::string message = c.fail_save ? "retry: Unable to open configuration file for writing at:\n"
                                                : "retry: Configuration file not found at:\n";
        EXPECT_EQ(question.rfind(message, 0), 0u) << question;
        EXPECT_NE(question.find(file), std::string::npos) << question;
        EXPECT_EQ(question.substr(question.size() - 8), "\n\nRetry?");
        EXPECT_EQ(std::vector<std::string>(tool_.calls.begin() + failure + 1, tool_.calls.end()), c.after_failure);
        EXPECT_TRUE(installer_->WaitUntilIdle(10000));
        chain_.reset();
    }
}

// A package that runs its post-install script when the configuration is saved, and lets the user
// answer it in the browser: the save opens it, without the web account's password.
TEST_F(ConfigChainTest, ASaveOpensTheDeferredInteractiveScript)
{
    PackageSpec package;
    package.post_install_script = "install/post.php";
    package.post_install_after_config = true;
    package.post_install_interactive = true;
    OpenPackage(package);
    engine_settings& settings = EngineTestAccess::Settings(*installer_);
    settings.http_enabled = true;
    settings.http_url = "http://web.test/";
    settings.http_user = "webuser";
    settings.http_password = "webpass";
    Read();
    Save("changed");
    ASSERT_EQ(tool_.calls.size(), 5u) << ::testing::PrintToString(tool_.calls);
    EXPECT_EQ(tool_.calls[3].rfind("open: http://web.test/app/install/post.php", 0), 0u) << tool_.calls[3];
    EXPECT_EQ(tool_.calls[3].find("webpass"), std::string::npos);
    EXPECT_EQ(tool_.calls[4], "save done");
}

}  // namespace
