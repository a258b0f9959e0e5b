#pragma once
// The contents of the package's configuration files as last read (task 8) or written (task 9),
// one text per file in the package's order; what the configuration tool shows. Thread-safe: the
// tasks write it on their worker, the tool reads it on the main thread after their done report.
#include <wx/string.h>

#include <mutex>
#include <vector>

class config_contents {
public:
    std::vector<wxString> All() const;
    // Grows the list as needed.
    void Set(std::size_t index, const wxString& content);

private:
    mutable std::mutex mutex_;
    std::vector<wxString> contents_;
};
