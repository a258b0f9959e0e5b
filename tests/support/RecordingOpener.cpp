/*
 * Installs a shell script as the desktop opener through the process environment, and reads back
 * the lines it appended.
 */
#include "support/RecordingOpener.h"

#include "support/support.h"

#include <sstream>

#include <stdlib.h>
#include <sys/stat.h>

namespace testsupport {

RecordingOpener::RecordingOpener(const std::string& folder) : record_(folder + "/opened.txt")
{
    const std::string script = folder + "/opener.sh";
    // "$*" joins all arguments with spaces, so each opening is one line even when it has several
    // arguments.
    WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record_ + "'\n");
    chmod(script.c_str(), 0755);
    // setenv overwrites any existing value, and the destructor unsets the variable instead of
    // restoring it.
    setenv("TARNWICK_OPENER", script.c_str(), 1);
}

RecordingOpener::~RecordingOpener() { unsetenv("TARNWICK_OPENER"); }

std::vector<std::string> RecordingOpener::Opened(size_t count, std::chrono::milliseconds timeout) const
{
    std::vector<std::string> lines;
    auto read = [&] {
        lines.clear();
        std::istringstream in(ReadFile(record_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines.size() >= count;
    };
    // The result of WaitFor is ignored. The last read returns whatever has arrived, which can be
    // fewer than count lines after a timeout.
    WaitFor(read, timeout);
    read();
    return lines;
}

}  // namespace testsupport
