#pragma once
// Task 1: unpacks the package archive into the local folder, the archive's top folder replaced
// by the package folder. A first pass counts entries and bytes for the progress figures; the
// second writes, small files on writer threads (LocalFileWriters) while the next entries are
// read. Every folder and file is recorded in the created-items list (kind local) and
// marked done once complete, so an interrupted unpack resumes with the unfinished file and a
// removal knows what to delete. Entry names are outside input: one that would land outside the
// target ("..", absolute, drive prefix) stops the unpack before anything of it is written.
// Nothing is written through a link standing in the target (see platform::ConfinedFolder); a
// package folder that already holds files another installation left is written into only once
// the user agreed (the clash accepted flag), as for a remote installation.
// Failures are reported as error 2 and logged; a cancel stops at the next block without report.
// Runs on the worker's thread.
#include "platform/ConfinedFolder.h"
#include "state/install_settings.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class archive;
class archive_entry;
class CInstaller;
class CTaskContext;
class CInstallerThread;
class LocalFileWriters;

class CLocalInstallTask {
public:
    explicit CLocalInstallTask(CInstallerThread& worker);
    ~CLocalInstallTask();
    // True when every entry was written; the worker then reports done 2.
    bool Run();

private:
    enum class Step { Next, Stop };

    void ForgetOtherSettings();
    bool AgreedToEarlierInstallation();
    bool HoldsEarlierInstallation() const;
    std::unique_ptr<archive> OpenArchive();
    bool CountEntries();
    bool WriteEntries();
    Step WriteEntry(archive& reader, const archive_entry& entry);
    Step MakeFolders(const wxString& mapped);
    Step WriteFile(archive& reader, const archive_entry& entry, const wxString& mapped);
    Step CopyData(archive& reader, const archive_entry& entry, const wxString& mapped, const wxString& shown);
    Step ReadWhole(archive& reader, const archive_entry& entry, const wxString& shown, std::string& bytes);
    Step ReportRead(const archive_entry& entry, size_t got, int64_t file_done, const wxString& shown);
    Step CheckComplete(const archive_entry& entry, int64_t file_done);
    void ReportWriterFailure();
    static wxString WriteFailureText();
    void Fail(const wxString& text);
    // The log's line and the text shown, where the two differ.
    void Fail(const wxString& logged, const wxString& shown);
    void FailToWrite(const wxString& cause);

    CInstallerThread& worker_;
    CTaskContext& context_;
    install_settings settings_;
    wxString target_;                  // the local folder with "/"
    platform::ConfinedFolder folder_;  // every write below target_
    // Local paths that an earlier run completed (the created-items list when the task began).
    std::unordered_set<std::string> done_before_;
    std::unordered_set<std::string> folders_seen_;
    int64_t total_bytes_ = 0;
    int64_t done_bytes_ = 0;
    std::vector<char> block_;  // one copy buffer for every file
    LocalFileWriters* writers_ = nullptr;  // while the second pass runs
    int entry_count_ = 0;
    int file_index_ = 0;
};
