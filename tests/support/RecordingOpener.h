#pragma once
// Stands in for the desktop's opener (TARNWICK_OPENER) while it lives: every target handed to
// platform::OpenWithDesktop is appended as one line to a file in the given folder.
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class RecordingOpener {
public:
    explicit RecordingOpener(const std::string& folder);
    ~RecordingOpener();
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // The targets opened so far, after waiting (bounded) until at least `count` arrived.
    std::vector<std::string> Opened(size_t count = 1,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::string record_;
};

}  // namespace testsupport
