#include "ftp/UploadedPermissions.h"

#include <mutex>

namespace {

std::mutex g_mutex;
wxString g_file;
wxString g_folder;

}  // namespace

void SetUploadedPermissions(const wxString& file_permission, const wxString& folder_permission)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_file = file_permission.Clone();
    g_folder = folder_permission.Clone();
}

wxString UploadedFilePermission()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_file.Clone();
}

wxString UploadedFolderPermission()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_folder.Clone();
}
