/*
 * Writes the installation log to a file opened without following links, stamping each non-blank
 * line with the local time. The created-items list is kept alongside. Reads reopen the file by its
 * stored path, and ViewLog hands a temporary copy to the desktop. The free functions name log
 * files by their start time and place them one level above the driver folder. They also remove
 * logs older than a day.
 */
#include "log/install_log.h"

#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "platform/LogEscaping.h"
#include "platform/SafeFile.h"
#include "platform/TempFiles.h"
#include "platform/TextBytes.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <cstdio>

namespace {

// Replaces a regular file of that name but never follows a link planted there: the log folder
// may be a shared temporary folder.
std::FILE* CreateLogFile(const wxString& path)
{
    wxFile created;
    if (!platform::CreateFileNoFollow(path, &created)) return nullptr;
    const int fd = created.fd();
    // On success the stdio stream owns the descriptor, and Detach stops wxFile from closing it. On
    // failure, wxFile closes it when it leaves scope.
    std::FILE* file = fdopen(fd, "w");
    if (file) created.Detach();
    return file;
}

bool IsBlank(const wxString& message)
{
    wxString copy(message);
    return copy.Trim(true).Trim(false).empty();
}

}  // namespace

install_log::~install_log() { Close(); }

bool install_log::OpenLog(const wxString& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The path is stored even when creation fails, so LogPath and ReadLog refer to it either way.
    file_.reset(CreateLogFile(path));
    path_ = path;
    return file_ != nullptr;
}

void install_log::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    file_.reset();
}

void install_log::Write(const wxString& message)
{
    std::string line = platform::BytesFromText(message);
    // Blank messages, such as the header's closing blank lines, are written without a stamp.
    if (!IsBlank(message)) line = platform::BytesFromText(LogStamp(std::time(nullptr))) + line;
    // One write of stamp and message, then a flush, under the lock: lines of different threads
    // never mix, and nothing is lost when the program dies afterwards.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

wxString install_log::LogPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

bool install_log::ReadLog(std::string& text) const
{
    text.clear();
    // Reads through a stream of its own rather than file_, so it sees what Write has already
    // flushed.
    std::FILE* file = std::fopen(platform::BytesFromText(LogPath()).c_str(), "rb");
    if (!file) return false;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
    return true;
}

bool install_log::ReadLog(wxString& text) const
{
    std::string bytes;
    const bool ok = ReadLog(bytes);
    text = platform::TextFromBytes(bytes);
    return ok;
}

bool install_log::ViewLog() const
{
    wxLogNull quiet;
    wxFile log;
    if (!log.Open(LogPath(), wxFile::read)) return false;
    wxFile copy;
    wxString copy_path;
    // The viewer is given a copy, never the log still being written.
    if (!platform::CreateUniqueFile(wxString(), "QuorvexInstallerLog_", ".txt", &copy, &copy_path)) return false;
    char chunk[1024];
    ssize_t n;
    while ((n = log.Read(chunk, sizeof chunk)) > 0) {
        // A short write removes the partial copy and gives up.
        if (copy.Write(chunk, n) != static_cast<size_t>(n)) {
            copy.Close();
            wxRemoveFile(copy_path);
            return false;
        }
    }
    copy.Close();
    return platform::OpenWithDesktop(copy_path);
}

void install_log::WriteHeader(const package_description& d, const wxString& stub_version,
                              const wxString& stub_build)
{
    auto yes_no = [](bool flag) { return wxString(flag ? "yes" : "no"); };
    Write("Package name:\t\t" + d.package_name() + "\n");
    Write("Tarnwick version:\t" + d.tarnwick_version() + "\n");
    Write("Driver version:\t\t" + wxString("3.0") + "." + "6" + " (SSL support enabled)\n");
    Write("Stub version:\t\t" + stub_version + "." + stub_build + "\n");
    Write("Product version:\t" + d.product_version() + "\n");
    Write("Arch pack folder name:\t" + d.package_folder_name() + "\n");
    Write(wxString::Format("Package info:\t\t%i items, %i bytes\n", d.item_count(), d.byte_count()));
    Write("Encoded files:\t\t" + yes_no(d.encoded_files()) + "\n");
    Write("All binary:\t\t" + yes_no(d.all_binary()) + "\n");
    Write("Upload as archive:\t" + yes_no(d.upload_as_archive()) + "\n");
    Write("Enable perms warning:\t" + yes_no(d.enable_perms_warning()) + "\n");
    Write("Use server perms:\t" + yes_no(d.use_server_perms()) + "\n");
    Write(wxString::Format("ID:\t\t\t%i\n", d.package_id()));
    Write("\n\n");
}

std::size_t install_log::RecordItem(int kind, bool file, const wxString& path, const install_settings& settings,
                                    long long size)
{
    // The entry is recorded before its line is written; the returned index is what MarkDone takes
    // later.
    const std::size_t index = items_.Record(kind, file, path, settings, size);
    // The path comes from the package's archive: escaped, so that it stays one line.
    Write(EscapeForLog(path) + "\n");
    return index;
}

wxString LogStamp(std::time_t when)
{
    std::tm local{};
    // localtime_r fills a caller-owned tm, so threads stamping at the same time share no static
    // buffer.
    localtime_r(&when, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "[%Y/%m/%d %H:%M:%S] ", &local);
    return wxString::FromAscii(stamp);
}

wxString LogFileName(std::time_t start)
{
    // The number is the start time in seconds, the same number RemoveOldLogs reads back to judge a
    // log's age.
    return wxString::Format("QuorvexInstallerLog_%lld.txt", static_cast<long long>(start));
}

wxString LogFolderOf(const wxString& driver_folder)
{
    wxString folder(driver_folder);
    if (!folder.EndsWith("/")) folder += "/";
    // "/x/driver-ab12" becomes "/x/driver-ab12/../", the folder one level above.
    return folder + "../";
}

int RemoveOldLogs(const wxString& folder, std::time_t now)
{
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened()) return 0;
    std::vector<wxString> doomed;
    wxString name;
    for (bool more = dir.GetFirst(&name, "QuorvexInstaller*.txt", wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        long long number = 0;
        // With now 200000, a log numbered 100000 goes, since 100000 + 86400 < 200000, while one
        // numbered 113601 stays. A matching name without a number is removed as well.
        const bool numbered = std::sscanf(name.utf8_str().data(), "QuorvexInstallerLog_%lli.txt", &number) == 1;
        if (!numbered || number + 86400 < static_cast<long long>(now)) doomed.push_back(name);
    }
    int removed = 0;
    wxString base(folder);
    if (!base.EndsWith("/")) base += "/";
    // Names are collected first and removed after the listing ends, so the folder does not change
    // while wxDir walks it.
    for (const wxString& doomed_name : doomed)
        if (wxRemoveFile(base + doomed_name)) ++removed;
    return removed;
}
