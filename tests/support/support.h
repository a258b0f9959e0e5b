#pragma once
// Shared helpers for the tests: a sandbox folder per test, bounded waiting, paths of the
// source tree and of the built programs, and small file utilities.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace testsupport {

// Folder of the source tree and of the build tree.
std::string SourceDir();
std::string BinaryDir();
// Path of a file below fixtures/ in the source tree.
std::string FixturePath(const std::string& relative);
// Path of a program built by this project (tarnwick-pack, tarnwick-install, ...).
std::string ProgramPath(const std::string& name);

// The sample package that the build makes (build/sample/tarnwick-sample.run); every test program
// is built after it. A missing one fails the calling test (call it inside
// ASSERT_NO_FATAL_FAILURE).
void FindSamplePackage(std::string* path);

// size bytes of pseudo-random data (it does not compress), the same for the same seed.
std::string RandomBytes(size_t size, unsigned seed);

// Waits until pred() is true or the time runs out; true when pred() became true.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step = std::chrono::milliseconds(10));

std::string ReadFile(const std::string& path);
// Every file and folder below root, as relative path -> content (folders with a "/" suffix and an
// empty content); empty when root does not exist.
std::map<std::string, std::string> ReadTree(const std::string& root);
void WriteFile(const std::string& path, const std::string& content);

// Runs a command line through /bin/sh (tests only) and returns its exit status; its standard
// output goes to *out when given.
int RunCommand(const std::string& command, std::string* out = nullptr);

// Each test gets a fresh folder below the system's temporary folder, removed afterwards, and its
// own per-user configuration store in it (XDG_CONFIG_HOME).
class SandboxedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The sandbox folder, without a trailing separator.
    const std::string& Sandbox() const { return sandbox_; }
    // sandbox + "/" + relative
    std::string InSandbox(const std::string& relative) const;

private:
    std::string sandbox_;
};

}  // namespace testsupport
