#pragma once
// The six progress flags of an installation (all clear at start). Test listeners set some of
// them from a worker thread while the pages read them on the GUI thread, hence atomics.
#include <atomic>

struct progress_flags {
    std::atomic<bool> clash_accepted{false};        // install into a folder that holds files
    std::atomic<bool> network_checked{false};       // the server test (task 2) passed
    std::atomic<bool> web_address_verified{false};  // the ping script was found over HTTP
    std::atomic<bool> work_folders_created{false};  // package, work and tmp folders exist
    std::atomic<bool> server_verified{false};       // task 6 gathered the server capabilities
    std::atomic<bool> alternative_loader{false};    // use the client relay for the Loaders
    // Not one of the six: set once the upload has placed the unpack helper. Archive mode is tried
    // once per installation; a retry or a halving of the connections goes file by file.
    std::atomic<bool> archive_mode_tried{false};

    void Clear();
};
