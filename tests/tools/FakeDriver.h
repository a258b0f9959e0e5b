#pragma once
// Stands in for tarnwick-driver in the stub tests. Controlled by the environment:
//   TARNWICK_FAKE_DRIVER_RECORD  file to write: one argument per line, then the findings
//   TARNWICK_FAKE_DRIVER_RELEASE "1": release the stub's semaphore, like the driver's start-up
//   TARNWICK_FAKE_DRIVER_EXIT    exit status to end with (default 0)
//   TARNWICK_STUB_SEMAPHORE      the semaphore's name (the stub reads the same variable)
// Findings: "prefill=" + the pre-fill file's content (which it then deletes, as the driver does)
// and "stub-dropped-semaphore=1" when the stub closed the semaphore after the release.
#include <string>

class FakeDriver {
public:
    static bool Requested();
    static int Run(int argc, char** argv);
};
