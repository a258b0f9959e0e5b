/*
 * Takes the temporary folder from TMPDIR and builds unique names with mkstemps and mkdtemp, which
 * replace the six X characters in place. Each buffer is a writable, NUL-terminated copy because
 * those calls change it.
 */
#include "platform/TempFiles.h"

#include "platform/TextBytes.h"

#include <wx/utils.h>

#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace platform {

wxString TempFolder()
{
    wxString folder;
    if (!wxGetEnv("TMPDIR", &folder) || folder.empty()) folder = "/tmp";
    while (folder.length() > 1 && folder.EndsWith("/")) folder.RemoveLast();
    return folder;
}

bool CreateUniqueFile(const wxString& folder, const wxString& prefix, const wxString& suffix, wxFile* file,
                      wxString* path)
{
    const std::string suffix_bytes = BytesFromText(suffix);
    std::string name = BytesFromText((folder.empty() ? TempFolder() : folder) + "/" + prefix) + "XXXXXX" +
                       suffix_bytes;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemps opens with O_CREAT | O_EXCL and mode 0600: an existing name or a planted link
    // makes it try another name instead of following it.
    const int fd = mkstemps(buffer.data(), static_cast<int>(suffix_bytes.size()));
    if (fd < 0) return false;
    file->Attach(fd);
    *path = TextFromBytes(buffer.data());
    return true;
}

wxString CreateTempFolder(const wxString& prefix)
{
    std::string name = BytesFromText(TempFolder() + "/" + prefix) + "XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return wxString();
    return TextFromBytes(buffer.data());
}

}  // namespace platform
