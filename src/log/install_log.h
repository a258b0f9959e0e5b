#pragma once
// The run's log: one text file per run in the parent folder of the driver's folder, a header
// block, then one stamped message per event ("[%Y/%m/%d %H:%M:%S] " in local time). It also
// owns the created-items list. Created by the installer engine, opened at start-up, closed when
// the engine is destroyed.
//
// Threads: Write, RecordItem, MarkDone, IsDone, HasStaleItems, ForgetStaleItems, ItemsOf,
// LogPath and ReadLog may be called from any thread at any time; each Write reaches the file
// whole (one write of stamp and message under the log's lock, then a flush), so messages of
// different threads never mix within a line. OpenLog, WriteHeader and Close belong to the
// engine's start-up and end on the main thread.
#include "platform/LogSink.h"
#include "log/created_items.h"

#include <wx/string.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

class package_description;

class install_log : public LogSink {
public:
    install_log() = default;
    ~install_log() override;
    install_log(const install_log&) = delete;
    install_log& operator=(const install_log&) = delete;

    // Closes an open file, creates (replacing) the file at path and remembers the path. False
    // when it cannot be created; writes are then dropped.
    bool OpenLog(const wxString& path);
    void Close();

    // The message as given, after the stamp; a message of white space only goes unstamped.
    void Write(const wxString& message) override;

    // The header block that identifies package, driver and stub, ended by "\n\n".
    void WriteHeader(const package_description& description, const wxString& stub_version,
                     const wxString& stub_build);

    wxString LogPath() const;

    // Empties text and appends the whole log file; false when it cannot be opened.
    bool ReadLog(std::string& text) const;
    bool ReadLog(wxString& text) const;

    // Copies the log to a new, uniquely named ".txt" file in the temporary folder (created
    // exclusively) and opens the copy with the desktop's viewer. False when the log or the copy
    // cannot be opened.
    bool ViewLog() const;

    // Appends a created item and logs its path (EscapeForLog); returns its index.
    std::size_t RecordItem(int kind, bool file, const wxString& path, const install_settings& settings,
                           long long size);
    void MarkDone(std::size_t index) { items_.MarkDone(index); }
    bool IsDone(int kind, const wxString& path) const { return items_.IsDone(kind, path); }
    bool HasStaleItems(int kind, const install_settings& settings) const
    {
        return items_.HasStaleItems(kind, settings);
    }
    void ForgetStaleItems(int kind, const install_settings& settings)
    {
        items_.ForgetStaleItems(kind, settings);
    }
    std::vector<created_item> ItemsOf(int kind) const { return items_.ItemsOf(kind); }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    mutable std::mutex mutex_;  // guards file_ and path_
    std::unique_ptr<std::FILE, FileCloser> file_;
    wxString path_;
    created_items items_;
};

// "[%Y/%m/%d %H:%M:%S] " for the given time, in local time.
wxString LogStamp(std::time_t when);

// "QuorvexInstallerLog_%i.txt" with the start time in seconds since 1970.
wxString LogFileName(std::time_t start);

// The log folder: the parent folder of the driver's folder (driver folder + "../").
wxString LogFolderOf(const wxString& driver_folder);

// Deletes the logs of this naming ("QuorvexInstaller*.txt") in folder that are older than one
// day by the number in their name, or carry no number. A folder that cannot be listed is left
// alone. Returns how many files were deleted.
int RemoveOldLogs(const wxString& folder, std::time_t now);
