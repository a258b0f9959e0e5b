/*
 * Shows the package's installation notes: a web address is handed to the desktop opener, otherwise
 * the localised notes text is turned into bytes, written to a newly created file in the driver
 * folder and that file is opened. File creation goes through one exclusive open, with a uniquely
 * named file as the fallback when that open fails.
 */
#include "wizard/NotesViewer.h"

#include "engine/run/CInstaller.h"
#include "package/package_description.h"
#include "platform/DesktopOpener.h"
#include "platform/PathChecks.h"
#include "platform/TempFiles.h"
#include "platform/TextBytes.h"
#include "platform/UrlEscaping.h"
#include "translation/localised_files.h"

#include <wx/file.h>
#include <wx/filename.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
// O_EXCL with O_CREAT fails on any existing name, a planted symbolic link included.
bool CreateExclusive(const wxString& path, wxFile* file)
{
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The wxFile takes over the descriptor, and the Close below releases it.
    file->Attach(fd);
    return true;
}
}  // namespace

bool WriteNewFileForViewing(const wxString& folder, const wxString& name, const std::string& bytes,
                            wxString* path)
{
    wxFile file;
    wxString made = folder + "/" + name;
    if (!CreateExclusive(made, &file)) {
        const wxFileName parts(name);
        const wxString suffix = parts.HasExt() ? "." + parts.GetExt() : wxString();
        // The plain name is taken, so a unique one is made from its parts: "notes.txt" gives the
        // prefix "notes-" and the suffix ".txt".
        if (!platform::CreateUniqueFile(folder, parts.GetName() + "-", suffix, &file, &made)) return false;
    }
    const bool written = file.Write(bytes.data(), bytes.size()) == bytes.size();
    file.Close();
    if (!written) return false;
    *path = made;
    return true;
}

bool ViewInstallationNotes(CInstaller& installer, const package_document& notes)
{
    if (notes.name.empty()) return false;
    if (notes.name.Contains("http://")) return platform::OpenWithDesktop(StripCredentials(notes.name));
    if (!platform::IsPlainName(notes.name)) return false;

    wxString folder = installer.DriverFolder();
    // A trailing slash is dropped so that the join in WriteNewFileForViewing gives a single
    // separator.
    if (folder.EndsWith("/")) folder.RemoveLast();
    const std::string text = platform::BytesFromText(installer.LocalisedFiles().LocalisedDocument(notes));
    wxString path;
    return WriteNewFileForViewing(folder, notes.name, text, &path) && platform::OpenWithDesktop(path);
}
