#include "ftp/DefaultPermissions.h"

#include <mutex>

namespace {

std::mutex g_mutex;
wxString g_file = "644";
wxString g_folder = "755";

}  // namespace

void SetDefaultPermissions(const wxString& file, const wxString& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copies of their own: wxString shares buffers between copies, which is not thread-safe.
    g_file = wxString(file.wc_str());
    g_folder = wxString(folder.wc_str());
}

wxString DefaultFilePermission()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return wxString(g_file.wc_str());
}

wxString DefaultFolderPermission()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return wxString(g_folder.wc_str());
}
