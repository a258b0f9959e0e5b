#pragma once
// Collects the log lines a test provokes.
#include "platform/LogSink.h"

#include <string>
#include <vector>

struct CollectingLog : LogSink {
    void Write(const wxString& message) override { lines.push_back(message.ToStdString()); }
    std::vector<std::string> lines;
};
