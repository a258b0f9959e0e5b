#pragma once
// Where a subsystem writes its log lines. The run's log implements it; tests collect lines.
// Write may be called from any thread; each call is one whole message (the caller ends it
// with "\n" itself, as the log's line format expects).
#include <wx/string.h>

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const wxString& message) = 0;
};
