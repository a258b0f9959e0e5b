// The driver's start-up, run in-process: the refusals with their messages, and the moments
// at which the stub's semaphore is released relative to the message or the wizard.
#include "GuiTestSupport.h"
#include "PackageFiles.h"

#include "app/DriverPaths.h"
#include "app/DriverStartup.h"
#include "platform/InstanceLock.h"
#include "platform/NamedSemaphore.h"
#include "support/support.h"
#include "wizard/MyWizard.h"

#include "wizard/MyWizard.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <unistd.h>

using guitest::ModalScript;
using platform::NamedSemaphore;

namespace {
class Startup : public testsupport::SandboxedTest {
protected:
    void SetUp() override
    {
        SandboxedTest::SetUp();
        wxSetEnv("XDG_CONFIG_HOME", InSandbox("config"));
        std::filesystem::create_directories(InSandbox("bin"));
        driver_ = InSandbox("bin/tarnwick-driver");
    }

    // Runs start-up; every dialog records the semaphore's count at the moment it shows.
    int Run(const std::vector<wxString>& args, std::vector<int> answers = {}, int wizard_result = wxID_CANCEL)
    {
        script_ = std::make_unique<ModalScript>(std::move(answers), [this, wizard_result](wxDialog* dialog) {
            wizard_title_ = dialog->GetTitle();
            count_at_dialog_.push_back(semaphore_.Value());
            return wizard_result;
        });
        DriverStartup startup(name_);
        std::unique_ptr<wxLocale> locale;
        return startup.Run(args, locale);
    }

    const std::string name_ = "tarnwick_gui_test_" + std::to_string(getpid());
    NamedSemaphore semaphore_ = NamedSemaphore::Create(name_);
    std::unique_ptr<ModalScript> script_;
    std::vector<int> count_at_dialog_;
    wxString wizard_title_;
    wxString driver_;
};
}  // namespace

TEST_F(Startup, WrongArgumentCountsAreRefusedWithoutTouchingTheSemaphore)
{
    for (size_t count : {1u, 2u, 3u, 5u, 7u}) {
        std::vector<wxString> args(count, "x");
        args[0] = driver_;
        EXPECT_EQ(Run(args), 1);
        ASSERT_EQ(script_->Messages().size(), 1u) << count;
        EXPECT_EQ(script_->Messages()[0].caption, "Setup");
        EXPECT_EQ(script_->Messages()[0].text, "Please specify the correct startup parameters, and retry.");
        EXPECT_TRUE(script_->Messages()[0].style & wxICON_EXCLAMATION);
        EXPECT_EQ(semaphore_.Value(), 0) << count;
    }
}

// The message box is answered by the hook; the count at that moment is read by a second hook
// that runs first (hooks are called most recently registered first).
class CountAtMessage : public wxModalDialogHook {
public:
    explicit CountAtMessage(NamedSemaphore& semaphore) : semaphore_(semaphore) { Register(); }
    ~CountAtMessage() override { Unregister(); }
    std::vector<int> counts;

protected:
    int Enter(wxDialog*) override
    {
        counts.push_back(semaphore_.Value());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    NamedSemaphore& semaphore_;
};

TEST_F(Startup, MissingExecutableReleasesTheStubBeforeTheMessage)
{
    struct Case {
        wxString executable;
        wxString text;
    } cases[] = {
        {"", "Please specify the path of the installation executable on the command line."},
        {InSandbox("absent.run"), "Installation file not found at:\n" + InSandbox("absent.run")},
    };
    for (const Case& c : cases) {
        const int before = semaphore_.Value();
        script_ = std::make_unique<ModalScript>();
        CountAtMessage counter(semaphore_);
        DriverStartup startup(name_);
        std::unique_ptr<wxLocale> locale;
        startup.Run({driver_, c.executable, "3", "1"}, locale);
        ASSERT_EQ(script_->Messages().size(), 1u);
        EXPECT_EQ(script_->Messages()[0].caption, "Quorvex Package Tarnwick");
        EXPECT_EQ(script_->Messages()[0].text, c.text);
        EXPECT_EQ(counter.counts, std::vector<int>{before + 1});  // released before the message
        EXPECT_EQ(semaphore_.Value(), before + 1);
    }
}

TEST_F(Startup, CorruptTrailerShowsTheMessageThenReleases)
{
    guitest::WriteCorruptPackage(InSandbox("corrupt.run"));
    script_ = std::make_unique<ModalScript>();
    CountAtMessage counter(semaphore_);
    DriverStartup startup(name_);
    std::unique_ptr<wxLocale> locale;
    startup.Run({driver_, InSandbox("corrupt.run"), "3", "1"}, locale);

    ASSERT_EQ(script_->Messages().size(), 1u);
    EXPECT_EQ(script_->Messages()[0].caption, "Setup");
    EXPECT_EQ(script_->Messages()[0].text,
              "This installer appears to be corrupt.\n\nPlease contact the provider of this product\nto obtain a "
              "new copy.\n");
    ASSERT_EQ(counter.counts.size(), 1u);
    EXPECT_EQ(counter.counts[0], 0);  // not yet released while the message shows
    EXPECT_EQ(semaphore_.Value(), 1);
}

TEST_F(Startup, ValidPackageRunsTheWizardAfterReleasingAndLogsItsEnd)
{
    guitest::WriteEmptyPackage(InSandbox("app.run"));
    // Six arguments: argument 4 is ignored, argument 5 is the pre-fill file (read and deleted).
    testsupport::WriteFile(InSandbox("prefill.txt"), "ftp-host=ftp.example.org\n");
    EXPECT_EQ(Run({driver_, InSandbox("app.run"), "3", "1", "ignored", InSandbox("prefill.txt")}), 1);  // cancelled

    EXPECT_TRUE(script_->Messages().empty());
    ASSERT_EQ(count_at_dialog_.size(), 1u);  // the wizard
    EXPECT_EQ(count_at_dialog_[0], 1);
    EXPECT_EQ(wizard_title_, "Installation - ");
    EXPECT_FALSE(wxFileName::FileExists(InSandbox("prefill.txt")));
    EXPECT_EQ(DriverProgramPath(), driver_);

    wxArrayString logs;
    wxDir::GetAllFiles(Sandbox(), &logs, "QuorvexInstallerLog_*.txt", wxDIR_FILES);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = testsupport::ReadFile(logs[0].ToStdString());
    EXPECT_NE(log.find("] Wizard exited.\n"), std::string::npos) << log;
}

TEST_F(Startup, OnlyAFinishedInstallationEndsWithStatusZero)
{
    guitest::WriteEmptyPackage(InSandbox("app.run"));
    EXPECT_EQ(Run({driver_, InSandbox("app.run"), "3", "1"}, {}, wxID_OK), 0);
    // Finish after a failed installation: the run did not install.
    script_ = std::make_unique<ModalScript>(std::vector<int>{}, [](wxDialog* dialog) {
        dynamic_cast<MyWizard&>(*dialog).SetInstallationFailed(true);
        return static_cast<int>(wxID_OK);
    });
    DriverStartup startup(name_);
    std::unique_ptr<wxLocale> locale;
    EXPECT_EQ(startup.Run({driver_, InSandbox("app.run"), "3", "1"}, locale), 1);
}

TEST_F(Startup, ASecondCopyForTheSameExecutableSaysOneIsRunningAndOpensNothing)
{
    guitest::WriteEmptyPackage(InSandbox("app.run"));
    guitest::WriteEmptyPackage(InSandbox("other.run"));
    std::filesystem::create_symlink(InSandbox("app.run"), InSandbox("link.run"));
    // The first copy, as the driver takes it: keyed by the executable's real path.
    platform::InstanceLock first(DriverFolderForward(driver_),
                                 std::filesystem::canonical(InSandbox("app.run")).string());
    ASSERT_FALSE(first.Busy());

    for (const char* path : {"app.run", "link.run"}) {
        EXPECT_EQ(Run({driver_, InSandbox(path), "3", "1"}), 1) << path;
        ASSERT_EQ(script_->Messages().size(), 1u) << path;
        EXPECT_EQ(script_->Messages()[0].caption, "Setup");
        EXPECT_EQ(script_->Messages()[0].text,
                  "An installation from this file is already running:\n" + InSandbox(path) +
                      "\n\nPlease continue in its window, or wait until it has ended.");
        EXPECT_TRUE(count_at_dialog_.empty()) << "no wizard";
    }
    EXPECT_EQ(semaphore_.Value(), 2);  // each released its stub
    wxArrayString logs;
    wxDir::GetAllFiles(Sandbox(), &logs, "QuorvexInstallerLog_*.txt", wxDIR_FILES);
    EXPECT_TRUE(logs.empty()) << "the running copy's log folder is left alone";

    // Another installation executable is not held up.
    EXPECT_EQ(Run({driver_, InSandbox("other.run"), "3", "1"}), 1);
    EXPECT_TRUE(script_->Messages().empty());
    EXPECT_EQ(count_at_dialog_.size(), 1u);
}

TEST_F(Startup, WithoutADisplayTheDriverSaysSoInOneLineAndNamesTheUnattendedInstaller)
{
    guitest::WriteEmptyPackage(InSandbox("app.run"));
    const std::string driver = testsupport::BinaryDir() + "/src/app/tarnwick-driver";
    struct Case {
        std::string env;
        std::string reason;
    } cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY", "no graphical display is available (DISPLAY is not set)"},
        {"-u WAYLAND_DISPLAY DISPLAY=:31999", "the graphical display :31999 cannot be opened"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int status = testsupport::RunCommand("env " + c.env + " XDG_CONFIG_HOME=" + InSandbox("config") + " " +
                                                       driver + " " + InSandbox("app.run") + " 3 1 2>&1",
                                                   &out);
        EXPECT_EQ(status, 3) << out;
        EXPECT_EQ(out, "tarnwick-driver: " + c.reason +
                           "; to install without a display, run: tarnwick-install --settings FILE " +
                           InSandbox("app.run") + "\n");
    }
}

TEST_F(Startup, TheConfigurationToolFollowsAWizardThatAsksForIt)
{
    guitest::WriteEmptyPackage(InSandbox("app.run"));
    for (bool configure : {false, true}) {
        std::vector<wxString> shown;
        ModalScript script({}, [&](wxDialog* dialog) {
            shown.push_back(dialog->GetClassInfo()->GetClassName());
            if (auto* wizard = dynamic_cast<MyWizard*>(dialog)) wizard->SetConfigureAfterwards(configure);
            return static_cast<int>(wxID_OK);
        });
        DriverStartup startup(name_);
        std::unique_ptr<wxLocale> locale;
        EXPECT_EQ(startup.Run({driver_, InSandbox("app.run"), "3", "1"}, locale), 0);
        std::vector<wxString> expected = {"MyWizard"};
        if (configure) expected.push_back("CConfigurator");
        EXPECT_EQ(shown, expected);
    }
}

TEST(DriverPaths, BothSpellingsOfTheDriverFolder)
{
    EXPECT_EQ(DriverFolderWithSeparator("/opt/tarnwick/bin/tarnwick-driver"), "/opt/tarnwick/bin/");
    EXPECT_EQ(DriverFolderWithSeparator("tarnwick-driver"), "./");
    EXPECT_EQ(DriverFolderForward("/opt/tarnwick/bin/tarnwick-driver"), "/opt/tarnwick/bin");
    EXPECT_EQ(DriverFolderForward("bin/tarnwick-driver"), "./bin");
    EXPECT_EQ(DriverFolderForward("tarnwick-driver"), ".");
    EXPECT_EQ(DriverFolderForward("C:\\Program Files\\driver.exe"), "C:/Program Files");
}
