#pragma once
// The contents of the package's configuration files as last read (task 8) or written (task 9),
// one text per file in the package's order; what the configuration tool shows. Each text keeps
// the bytes it came from, so that a file the user did not change is written back byte for byte
// even when it is not UTF-8. Thread-safe: the tasks write it on their worker, the tool reads it
// on the main thread after their done report.
#include <wx/string.h>

#include <mutex>
#include <string>
#include <vector>

class config_contents {
public:
    std::vector<wxString> All() const;
    // Grows the list as needed; the bytes become the text's UTF-8.
    void Set(std::size_t index, const wxString& content);
    // The file's bytes as read or written; the text is their decoding (UTF-8, else Latin-1).
    void SetBytes(std::size_t index, const std::string& bytes);

    // The bytes of file index; empty when there is none.
    std::string Bytes(std::size_t index) const;
    // True when the text of file index gives back exactly its bytes: the file is UTF-8 text that
    // can be edited and saved without changing anything else.
    bool RoundTrips(std::size_t index) const;
    // What saving value to file index writes: its stored bytes when value is its stored text
    // unchanged, otherwise value in UTF-8.
    std::string BytesToWrite(std::size_t index, const wxString& value) const;

private:
    struct entry {
        wxString text;
        std::string bytes;
    };
    mutable std::mutex mutex_;
    std::vector<entry> contents_;
};
