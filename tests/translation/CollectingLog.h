#pragma once
// Collects the log lines a test provokes.
#include "log/LogSink.h"

#include <string>
#include <vector>

struct CollectingLog : LogSink {
    void Write(const wxString& message) override { lines.push_back(message.ToStdString()); }
    std::vector<std::string> lines;
};
