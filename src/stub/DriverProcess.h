#pragma once
// Starts the driver and waits for it the way the driver expects: the stub creates the named
// semaphore before the driver starts, waits until the driver releases it (its wizard is up) or
// ends, then drops the semaphore and waits for the driver to end.
#include <string>
#include <vector>

namespace stub {

class DriverProcess {
public:
    // The semaphore's name: "package_tarnwick_semaphore", or TARNWICK_STUB_SEMAPHORE when set
    // (tests run several stubs at once and must not release each other's).
    static std::string SemaphoreName();

    // Starts arguments[0] with the arguments as given (no shell) and returns its exit status:
    // its exit code, 128 + the signal that ended it, or 127 when it could not be started
    // (error then says why).
    static int Run(const std::vector<std::string>& arguments, std::string& error);
};

}  // namespace stub
