/*
 * Thin wrappers over the toolkit's file functions that mute its logging and turn errno into the
 * system's message text for the tasks to show.
 */
#include "engine/LocalDisk.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <cerrno>

namespace localdisk {

wxString ErrorText(int error_number)
{
    return wxSysErrorMsgStr(static_cast<unsigned long>(error_number));
}

MakeResult MakeFolder(const wxString& path, wxString* error)
{
    wxLogNull quiet;
    // errno is cleared first so that a value left over from an earlier call is not read as this
    // failure's cause.
    errno = 0;
    if (wxMkdir(path, wxS_DIR_DEFAULT)) return MakeResult::Created;
    const int code = errno;
    // An existing path is told apart from a real failure, and in that case no error text is
    // written.
    if (code == EEXIST) return MakeResult::Exists;
    if (error != nullptr) *error = ErrorText(code);
    return MakeResult::Failed;
}

bool WriteWholeFile(const wxString& path, const std::string& bytes, wxString* error)
{
    wxLogNull quiet;
    wxFile file;
    errno = 0;
    if (!file.Create(path, true)) {
        if (error != nullptr) *error = ErrorText(errno);
        return false;
    }
    if (file.Write(bytes.data(), bytes.size()) != bytes.size()) {
        // A short write that set no errno is reported as a full disk.
        if (error != nullptr) *error = ErrorText(errno != 0 ? errno : ENOSPC);
        return false;
    }
    // A failed close also fails the whole write, with the system's text for it.
    if (!file.Close()) {
        if (error != nullptr) *error = ErrorText(errno);
        return false;
    }
    return true;
}

bool DeleteFile(const wxString& path)
{
    wxLogNull quiet;
    return wxRemoveFile(path);
}

bool DeleteFolder(const wxString& path)
{
    wxLogNull quiet;
    return wxRmdir(path);
}

wxString FolderWithSlash(const wxString& folder)
{
    wxString result = folder;
    // Example: "C:\a\b" becomes "C:/a/b/"; a folder that already ends with "/" gets no second one.
    result.Replace("\\", "/");
    if (!result.EndsWith("/")) result += "/";
    return result;
}

}  // namespace localdisk
