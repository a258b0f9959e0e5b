/*
 * Implements the shared test helpers: build-time source and build folders, lookup of built
 * programs, repeatable pseudo-random data, polling with a deadline, whole-file reading and
 * writing, snapshots of a folder tree, shell commands through popen, and the per-test sandbox. The
 * helpers are independent of each other, except that InSandbox and Sandbox are meaningful only
 * after SandboxedTest::SetUp has made the folder. SetUp also points XDG_CONFIG_HOME into the
 * sandbox; TearDown deletes the whole folder unless TARNWICK_KEEP_SANDBOX is set.
 */
#include "support/support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace testsupport {

std::string SourceDir() { return TARNWICK_SOURCE_DIR; }
std::string BinaryDir() { return TARNWICK_BINARY_DIR; }
std::string FixturePath(const std::string& relative) { return SourceDir() + "/fixtures/" + relative; }

void FindSamplePackage(std::string* path)
{
    *path = BinaryDir() + "/sample/tarnwick-sample.run";
    // *path is set before the check, so even on failure it names the expected location.
    ASSERT_TRUE(fs::exists(*path)) << "the sample package is not built: " << *path;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Keeps the low 8 bits of each 32-bit output; std::mt19937 is fully specified, so a seed gives
    // the same bytes on every platform.
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string ProgramPath(const std::string& name)
{
    // Subfolders are tried in this order and the first existing file wins, so a program in
    // src/tools shadows one of the same name elsewhere.
    for (const char* sub : {"/src/tools/", "/src/stub/", "/src/install/", "/src/app/", "/"}) {
        std::string candidate = BinaryDir() + sub + name;
        if (fs::exists(candidate)) return candidate;
    }
    // When nothing exists, the top-level path is still returned, so the caller's failure names a
    // concrete path.
    return BinaryDir() + "/" + name;
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // pred is checked before the deadline, so even a zero timeout evaluates it once; the last
        // sleep can overshoot the deadline by up to one step.
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

std::string ReadFile(const std::string& path)
{
    // A missing or unreadable file gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> ReadTree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // Folders get a "/" suffix, so a folder "a" and a file "a" produce different keys.
        if (entry.is_directory()) tree[relative + "/"] = "";
        else tree[relative] = ReadFile(entry.path().string());
    }
    return tree;
}

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

int RunCommand(const std::string& command, std::string* out)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    // The pipe is drained to its end even when out is null, so the command does not block on a
    // full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (out) out->append(buffer, n);
    }
    int status = pclose(pipe);
    // A command ended by a signal reports -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SandboxedTest::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of pattern.
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    sandbox_ = made;
    // Installation records written by the engine (work folders) stay in the test's own store.
    setenv("XDG_CONFIG_HOME", (sandbox_ + "/config").c_str(), 1);
}

void SandboxedTest::TearDown()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown; sandbox_ is
    // empty when SetUp failed before mkdtemp succeeded.
    if (!sandbox_.empty() && !std::getenv("TARNWICK_KEEP_SANDBOX")) fs::remove_all(sandbox_, ec);
}

std::string SandboxedTest::InSandbox(const std::string& relative) const { return sandbox_ + "/" + relative; }

}  // namespace testsupport
