/*
 * Plays the driver when the test program starts with TARNWICK_FAKE_DRIVER_RECORD set. Run writes
 * each argument on its own line and adds the pre-fill file's content when six arguments arrive. It
 * can also release the stub's semaphore and note whether the stub then closed it. The whole record
 * is written to the file in one go at the end, and Run returns the requested exit status.
 */
#include "FakeDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/NamedSemaphore.h"
#include "support/support.h"

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The stub drops its semaphore once it saw the release: the name then stops existing.
bool StubDroppedSemaphore(const std::string& name)
{
    // Checks every 20 ms, for at most 10 s, whether the name no longer opens. Each Open that
    // succeeds gives a temporary handle, and that handle is discarded right away.
    return testsupport::WaitFor([&] { return !platform::NamedSemaphore::Open(name).IsOpen(); },
                                std::chrono::seconds(10), std::chrono::milliseconds(20));
}

}  // namespace

bool FakeDriver::Requested() { return !Env("TARNWICK_FAKE_DRIVER_RECORD").empty(); }

int FakeDriver::Run(int argc, char** argv)
{
    std::ostringstream record;
    for (int i = 0; i < argc; ++i) record << argv[i] << "\n";
    // argv[5] is the pre-fill file. It is deleted after reading, so the stub test can check that
    // no copy remains.
    if (argc == 6) {
        record << "prefill=" << testsupport::ReadFile(argv[5]) << "\n";
        std::remove(argv[5]);
    }
    if (Env("TARNWICK_FAKE_DRIVER_RELEASE") == "1") {
        const std::string name = Env("TARNWICK_STUB_SEMAPHORE");
        platform::ReleaseNamedSemaphore(name);
        record << "stub-dropped-semaphore=" << (StubDroppedSemaphore(name) ? 1 : 0) << "\n";
    }
    std::ofstream(Env("TARNWICK_FAKE_DRIVER_RECORD"), std::ios::binary) << record.str();
    const std::string status = Env("TARNWICK_FAKE_DRIVER_EXIT");
    return status.empty() ? 0 : std::atoi(status.c_str());
}
