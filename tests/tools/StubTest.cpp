// The stub of a real installation executable built by tarnwick-pack, with this test program in
// the driver's place (FakeDriver.h): the command line it passes, the semaphore hand-shake, the
// exit status, the pre-fill copy and where the driver comes from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <sstream>

#include "PackFixture.h"
#include "stub/Sha256.h"

namespace {

// Path of this running program, read from /proc/self/exe. readlink adds no terminator, so the
// returned length builds the string. A failed read gives an empty path.
std::string Self()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// Splits text at '\n'. A final newline adds no empty last line, because getline fails at the end.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test packs the same one-file application and then runs the package with this program as the
// driver.
class StubTest : public PackFixture {
protected:
    void SetUp() override
    {
        PackFixture::SetUp();
        Put("app/top/index.php", "<?php");
        // The pid and a per-process counter give each test its own semaphore name. Parallel test
        // processes and successive tests therefore do not meet on one name.
        static std::atomic<int> counter{0};
        semaphore_ = "tarnwick_stub_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    }

    // Runs the package with the fake driver; driver is the TARNWICK_DRIVER value ("" leaves it unset).
    int RunPackage(const std::string& driver, const std::string& args = "", bool release = true, int exit_code = 0)
    {
        // "env -u" first removes any inherited TARNWICK_DRIVER, so only the driver argument
        // decides what is set. XDG_DATA_HOME in the sandbox keeps an unpacked driver inside it,
        // and stderr goes to stub-errors.txt.
        const std::string command = "env -u TARNWICK_DRIVER " + env_ +
                                    (driver.empty() ? std::string() : "TARNWICK_DRIVER=" + driver + " ") +
                                    "TARNWICK_FAKE_DRIVER_RECORD=" + Record() +
                                    " TARNWICK_FAKE_DRIVER_RELEASE=" + (release ? "1" : "0") +
                                    " TARNWICK_FAKE_DRIVER_EXIT=" + std::to_string(exit_code) +
                                    " TARNWICK_STUB_SEMAPHORE=" + semaphore_ + " XDG_DATA_HOME=" + InSandbox("data") +
                                    " " + Package() + " " + args + " 2>" + InSandbox("stub-errors.txt");
        return testsupport::RunCommand(command);
    }

    std::string Record() const { return InSandbox("record.txt"); }
    // The fake driver's record split into lines: its arguments first, then its findings.
    std::vector<std::string> Recorded() const { return Lines(testsupport::ReadFile(Record())); }
    std::string StubErrors() const { return testsupport::ReadFile(InSandbox("stub-errors.txt")); }

    std::string semaphore_;
    std::string env_;  // more settings for env, each followed by a blank
};

TEST_F(StubTest, FourArgumentsReleaseAndExitStatusPassThrough)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    EXPECT_EQ(RunPackage(Self(), "", true, 7), 7) << StubErrors();
    // argv[0] shows which driver file ran. With no pre-fill file the stub passes four arguments,
    // so there is no prefill line. The last line is the semaphore finding.
    const std::vector<std::string> expected = {Self(), Package(), "0.1", "0", "stub-dropped-semaphore=1"};
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(StubTest, SixArgumentsCarryAPrivateCopyOfThePrefillFile)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    Put("settings.txt", "ftp-host example.invalid\nlocal-dir /srv/www");
    EXPECT_EQ(RunPackage(Self(), InSandbox("settings.txt")), 0) << StubErrors();
    const std::vector<std::string> lines = Recorded();
    // Nine lines: six arguments, the "prefill=" line plus the second line of the content, and the
    // semaphore finding.
    ASSERT_EQ(lines.size(), 9u) << testsupport::ReadFile(Record());
    EXPECT_EQ(lines[4], "-");  // argument 4 is not read by the driver
    // The driver receives a different path from the user's file: a copy.
    EXPECT_NE(lines[5], InSandbox("settings.txt"));
    EXPECT_EQ(lines[6], "prefill=ftp-host example.invalid");
    EXPECT_EQ(lines[7], "local-dir /srv/www");
    // The driver deletes what it is given; the user's own file stays, and no copy is left over.
    EXPECT_EQ(testsupport::ReadFile(InSandbox("settings.txt")), "ftp-host example.invalid\nlocal-dir /srv/www");
    // The copy the fake driver deleted is gone, so the stub left no second copy behind.
    EXPECT_NE(access(lines[5].c_str(), F_OK), 0);
}

TEST_F(StubTest, ADriverThatNeverReleasesStillEndsTheStubWithItsStatus)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    // With release off, the fake driver never touches the semaphore. The stub still ends with the
    // driver's status 3.
    EXPECT_EQ(RunPackage(Self(), "", false, 3), 3) << StubErrors();
    // Only the four argument lines: without a release there is no semaphore finding.
    EXPECT_EQ(Recorded().size(), 4u);
}

TEST_F(StubTest, CommandLineAndDriverFaults)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    // Two extra arguments give usage text and status 2.
    EXPECT_EQ(RunPackage(Self(), "one two"), 2);
    EXPECT_NE(StubErrors().find("usage:"), std::string::npos);
    EXPECT_EQ(RunPackage(Self(), InSandbox("missing.txt")), 2);
    EXPECT_NE(StubErrors().find("cannot read the pre-fill file"), std::string::npos) << StubErrors();
    // Status 127 when neither TARNWICK_DRIVER, a carried driver nor a neighbouring driver gives a
    // program to start.
    EXPECT_EQ(RunPackage(""), 127);  // nothing carried, nothing beside it
    EXPECT_NE(StubErrors().find("carries no driver"), std::string::npos) << StubErrors();
    // A TARNWICK_DRIVER that names a plain file also gives 127, and the message names the
    // variable.
    EXPECT_EQ(RunPackage(InSandbox("app/top/index.php")), 127);
    EXPECT_NE(StubErrors().find("TARNWICK_DRIVER"), std::string::npos) << StubErrors();
}

TEST_F(StubTest, DriverBesideThePackageIsUsed)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    // A link called tarnwick-driver beside package.run. With TARNWICK_DRIVER unset and no carried
    // driver, argv[0] shows the stub started this link.
    ASSERT_EQ(symlink(Self().c_str(), InSandbox("tarnwick-driver").c_str()), 0);
    EXPECT_EQ(RunPackage("", "", true, 5), 5) << StubErrors();
    ASSERT_FALSE(Recorded().empty());
    EXPECT_EQ(Recorded()[0], InSandbox("tarnwick-driver"));
}

TEST_F(StubTest, CarriedDriverIsUnpackedOncePerUserAndCheckedBeforeEachRun)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}, "--driver " + Self()), 0) << Errors();
    stub::Sha256::Digest digest{};
    ASSERT_TRUE(stub::Sha256::OfFile(Self(), digest));
    // The unpack folder is data/tarnwick/driver/ plus the first 16 hex digits of the driver's
    // SHA-256. That gives one folder per driver content.
    const std::string folder = InSandbox("data/tarnwick/driver/") + stub::Sha256::Hex(digest).substr(0, 16);
    const std::string driver = folder + "/tarnwick-driver";

    EXPECT_EQ(RunPackage("", "", true, 4), 4) << StubErrors();
    ASSERT_FALSE(Recorded().empty());
    EXPECT_EQ(Recorded()[0], driver);
    EXPECT_EQ(testsupport::ReadFile(driver), testsupport::ReadFile(Self()));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The folder must have owner-only permissions (0700).
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A damaged copy (here: one byte more) is replaced, not run.
    testsupport::RunCommand("printf x >> " + driver);
    // The old record is removed, so the next checks see only the second run.
    std::remove(Record().c_str());
    EXPECT_EQ(RunPackage("", "", true, 0), 0) << StubErrors();
    // Four arguments plus the semaphore finding show that the replaced copy ran to the end.
    EXPECT_EQ(Recorded().size(), 5u);
    EXPECT_EQ(testsupport::ReadFile(driver), testsupport::ReadFile(Self()));

    // inspect shows where the carried driver starts.
    EXPECT_GT(Inspect(Package())["trailer"]["leading_offset"].get<int64_t>(), 0);
}

TEST_F(StubTest, DamagedCarriedDriverIsRefused)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}, "--driver " + Self()), 0) << Errors();
    // Flip a byte inside the carried driver's compressed data (well after the record header).
    const int64_t leading = Inspect(Package())["trailer"]["leading_offset"].get<int64_t>();
    std::string bytes = testsupport::ReadFile(Package());
    bytes[static_cast<std::size_t>(leading) + 48 + 5000] ^= 0x55;
    testsupport::WriteFile(Package(), bytes);
    // Sets the execute permission again on the rewritten package before running it.
    chmod(Package().c_str(), 0755);
    EXPECT_EQ(RunPackage(""), 127);
    EXPECT_NE(StubErrors().find("damaged"), std::string::npos) << StubErrors();
    // An empty record: the fake driver was never started.
    EXPECT_TRUE(testsupport::ReadFile(Record()).empty());
}

TEST_F(StubTest, DamagedOrIncompleteInstallationIsToldApartFromAMissingDriver)
{
    // Damage falls behind the stub's own bytes: a download cut short loses the end of the file,
    // and a cut inside the program itself would only test the system's loader.
    struct Case {
        const char* what;
        const char* pack_args;
        std::function<void(std::string&, std::size_t)> damage;  // the bytes, the stub's size
    } cases[] = {
        {"download cut in half", "",
         [](std::string& bytes, std::size_t stub) { bytes.resize(stub + (bytes.size() - stub) / 2); }},
        {"last byte missing", "", [](std::string& bytes, std::size_t) { bytes.pop_back(); }},
        {"trailer zeroed", "",
         [](std::string& bytes, std::size_t) { std::fill(bytes.end() - 16, bytes.end(), '\0'); }},
        {"carried driver cut off", "driver",
         [](std::string& bytes, std::size_t stub) { bytes.resize(stub + (bytes.size() - stub) * 3 / 4); }},
    };
    // Size of the stub program, taken as the start of the appended data. The damage cases below
    // keep these first bytes intact.
    const std::size_t stub = static_cast<std::size_t>(std::filesystem::file_size(testsupport::ProgramPath("tarnwick-stub")));
    for (const Case& c : cases) {
        // A non-empty pack_args selects packing with this program as the carried driver.
        ASSERT_EQ(Pack({{"application_folder", "app"}}, c.pack_args[0] ? "--driver " + Self() : ""), 0) << Errors();
        std::string bytes = testsupport::ReadFile(Package());
        ASSERT_GT(bytes.size(), stub) << c.what;
        c.damage(bytes, stub);
        testsupport::WriteFile(Package(), bytes);
        chmod(Package().c_str(), 0755);
        std::remove(Record().c_str());
        // Status 4 marks a damaged package, apart from the 127 of a missing driver.
        EXPECT_EQ(RunPackage(""), 4) << c.what;
        const std::vector<std::string> lines = Lines(StubErrors());
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << StubErrors();
        EXPECT_NE(lines[0].find(Package() + " is damaged or incomplete"), std::string::npos) << lines[0];
        // The message must not mention the driver, even when the cut falls inside the carried
        // driver.
        EXPECT_EQ(lines[0].find("driver"), std::string::npos) << lines[0];
        EXPECT_TRUE(testsupport::ReadFile(Record()).empty()) << c.what;  // nothing was started
    }
}

TEST_F(StubTest, WithoutADisplayItNamesTheUnattendedInstallerAndStartsNothing)
{
    ASSERT_EQ(Pack({{"application_folder", "app"}}), 0) << Errors();
    // env_ unsets both display variables and ends with the blank that RunPackage relies on.
    env_ = "-u DISPLAY -u WAYLAND_DISPLAY ";
    // Status 3 without a display, and the record stays empty because no driver started.
    EXPECT_EQ(RunPackage(Self()), 3);
    const std::vector<std::string> lines = Lines(StubErrors());
    ASSERT_EQ(lines.size(), 1u) << StubErrors();
    EXPECT_NE(lines[0].find("no graphical display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("tarnwick-install --settings FILE " + Package()), std::string::npos) << lines[0];
    EXPECT_TRUE(testsupport::ReadFile(Record()).empty());
}

}  // namespace
