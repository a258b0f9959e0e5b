/*
 * Wraps the folder and file calls of the local tasks so each returns a result with the system's
 * error text instead of logging through the toolkit. MakeFolderPath builds on MakeFolder, and
 * MakeFoldersTo makes folders through the confined target one path step at a time.
 */
#include "engine/local/LocalDisk.h"

#include "platform/ConfinedFolder.h"
#include "translation/Translate.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>

namespace localdisk {

wxString ErrorText(int error_number)
{
    return wxSysErrorMsgStr(static_cast<unsigned long>(error_number));
}

wxString FailureText(const platform::TreeFailure& failure)
{
    // An empty link field means no link was in the way, so the system's text for the error number
    // is used.
    if (failure.link.empty()) return ErrorText(failure.error_number);
    return Translate(
               "A symbolic link stands where the package puts a folder, and the installation does not "
               "write through links:\n") +
           failure.link;
}

MakeResult MakeFolder(const wxString& path, wxString* error)
{
    wxLogNull quiet;
    // errno is zeroed so that a value left by an earlier call is not read; an existing folder
    // (EEXIST) counts as success to callers.
    errno = 0;
    if (wxMkdir(path, wxS_DIR_DEFAULT)) return MakeResult::Created;
    const int code = errno;
    if (code == EEXIST) return MakeResult::Exists;
    if (error != nullptr) *error = ErrorText(code);
    return MakeResult::Failed;
}

bool MakeFolderPath(const wxString& folder, wxString* failed, wxString* error)
{
    const wxString separator = wxFileName::GetPathSeparator();
    wxString whole = folder;
    // The trailing separator is dropped so the whole path is not tried twice.
    if (whole.EndsWith(separator)) whole.RemoveLast();
    // Every prefix that ends before a separator, then the whole path.
    for (size_t at = 0; at <= whole.length(); ++at) {
        if (at < whole.length() && whole.Mid(at, separator.length()) != separator) continue;
        const wxString prefix = whole.Left(at);
        // For "/opt/app" it skips "" (the root), then tries "/opt" and "/opt/app"; for "C:\x" it
        // skips "C:". A folder already there gives Exists, and the walk goes on.
        if (prefix.empty() || (prefix.length() == 2 && prefix[1] == ':')) continue;
        if (MakeFolder(prefix, error) != MakeResult::Failed) continue;
        if (failed != nullptr) *failed = prefix;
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
    result.Replace("\\", "/");
    if (!result.EndsWith("/")) result += "/";
    return result;
}

}  // namespace localdisk

bool localdisk::MakeFoldersTo(const platform::ConfinedFolder& target, const wxString& relative,
                              platform::TreeFailure* failure)
{
    // Makes each prefix up to and including a "/": "pkg/a/f.txt" makes "pkg/", then "pkg/a/",
    // never the file name; a path with no "/" makes nothing.
    for (size_t at = relative.find('/'); at != wxString::npos; at = relative.find('/', at + 1)) {
        if (target.MakeFolder(relative.substr(0, at + 1), failure) == platform::ConfinedFolder::Made::Failed)
            return false;
    }
    return true;
}
