/*
 * Maps archive entry names to paths below the install target and checks that a name stays below
 * the folder it is joined to. Both the local unpack and the upload use these pure functions.
 */
#include "package/ArchiveEntryPath.h"

#include <string>


wxString MapEntryName(const wxString& name, const wxString& package_folder)
{
    // Example: for "app/bin/x" and package folder "pkg", at is 3 and the result is "pkg/bin/x".
    // With an empty package folder the result is "bin/x".
    size_t at = name.find('/');
    if (at == wxString::npos) at = name.find('\\');
    if (at == wxString::npos) return name;
    if (package_folder.empty()) return name.substr(at + 1);
    return package_folder + name.substr(at);
}

// Checked for every item of every run: a plain scan, without a tokenizer's copies.
bool IsContainedPath(const wxString& name)
{
    const std::wstring& text = name.ToStdWstring();
    if (text.empty()) return true;
    if (text[0] == L'/' || text[0] == L'\\') return false;
    if (text.length() >= 2 && text[1] == L':') return false;
    std::size_t start = 0;
    // The loop runs one past the end so that the last part, after the final separator, is checked
    // too; a part counts as ".." only when exactly two dots lie between its separators.
    for (std::size_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != L'/' && text[i] != L'\\') continue;
        if (i - start == 2 && text[start] == L'.' && text[start + 1] == L'.') return false;
        start = i + 1;
    }
    return true;
}

wxString EntryNameText(const char* bytes)
{
    wxString text = wxString::FromUTF8(bytes);
    // Invalid UTF-8 yields empty text, so a non-empty name that converts to nothing is read again
    // as Latin-1.
    if (text.empty() && bytes[0] != '\0') text = wxString(bytes, wxConvISO8859_1);
    return text;
}
