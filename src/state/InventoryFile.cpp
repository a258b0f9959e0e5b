/*
 * Stores a file inventory as text, one line per file: the SHA-256 hex digest, the size in decimal
 * and the escaped path, separated by tabs. Saving writes the whole list to a unique temporary file
 * beside the target and renames it over the target, so readers see either the old file or the new
 * one. Loading is all or nothing: one bad line, including a path that leaves the package folder,
 * empties the inventory and returns false.
 */
#include "state/InventoryFile.h"

#include "package/ArchiveEntryPath.h"
#include "platform/TempFiles.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string EscapePath(const wxString& path)
{
    std::string out;
    // Doubling the backslash and writing a line break as \n keep each path on one line. Tabs stay
    // raw, since the parser splits on the first two tabs only.
    for (const char c : std::string(path.utf8_str())) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool UnescapePath(const std::string& text, wxString& path)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A trailing lone backslash, or an escape other than \n and \\, makes the line invalid. An
        // empty path is refused as well.
        if (++i == text.size()) return false;
        if (text[i] == 'n')
            out += '\n';
        else if (text[i] == '\\')
            out += '\\';
        else
            return false;
    }
    path = wxString::FromUTF8(out.data(), out.size());
    return !path.empty();
}

bool IsHexDigest(const std::string& text)
{
    // An empty digest is accepted; a 64-character one is accepted only in lower-case hex, so
    // upper-case digits fail.
    if (text.size() != 64) return text.empty();
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool ParseLine(const std::string& line, file_inventory& inventory)
{
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) return false;
    const std::string sha = line.substr(0, first);
    const std::string size = line.substr(first + 1, second - first - 1);
    if (!IsHexDigest(sha) || size.empty() || size.find_first_not_of("0123456789") != std::string::npos) return false;
    wxString path;
    // The paths name files below the package folder that an upgrade replaces or removes: one
    // that would leave it makes the whole list unusable.
    if (!UnescapePath(line.substr(second + 1), path) || !IsContainedPath(path)) return false;
    // Example: a line of 64 hex digits, then 1234, then bin/a\nb stores size 1234 under the path
    // bin/a, a line break and b. A repeated path keeps the entry from its last line.
    inventory[path] = {std::strtoull(size.c_str(), nullptr, 10), sha};
    return true;
}

}  // namespace

bool SaveInventoryFile(const wxString& path, const file_inventory& inventory)
{
    // Suppresses wx log messages for the whole save, so failures are reported only through the
    // result.
    wxLogNull quiet;
    const wxFileName name(path);
    // Creates any missing parent folders, giving new ones owner-only permissions.
    if (!wxFileName::Mkdir(name.GetPath(), 0700, wxPATH_MKDIR_FULL)) return false;
    std::string text;
    for (const auto& [file, entry] : inventory)
        text += entry.sha256 + "\t" + std::to_string(entry.size) + "\t" + EscapePath(file) + "\n";
    wxFile out;
    wxString temporary;
    // The temporary name begins with "." and the target's name and sits in the same folder, so the
    // rename stays on one file system.
    if (!platform::CreateUniqueFile(name.GetPath(), "." + name.GetFullName() + ".", "", &out, &temporary)) return false;
    const bool written = out.Write(text.data(), text.size()) == text.size() && out.Flush() && out.Close();
    // On any write or rename failure the temporary file is removed and the target stays as it was.
    if (!written || std::rename(temporary.fn_str(), path.fn_str()) != 0) {
        wxRemoveFile(temporary);
        return false;
    }
    return true;
}

bool LoadInventoryFile(const wxString& path, file_inventory& inventory)
{
    // Cleared first, so every false result leaves an empty inventory.
    inventory.clear();
    wxLogNull quiet;
    wxFile in;
    if (!wxFileName::FileExists(path) || !in.Open(path)) return false;
    const wxFileOffset length = in.Length();
    if (length < 0) return false;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (length > 0 && in.Read(&text[0], text.size()) != static_cast<ssize_t>(text.size())) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A final line without a line break is still parsed. A trailing line break ends the loop,
        // so an empty file loads as an empty inventory.
        if (end == std::string::npos) end = text.size();
        // A blank line has no tab and fails, so an empty line inside the file rejects the whole
        // file.
        if (!ParseLine(text.substr(start, end - start), inventory)) {
            inventory.clear();
            return false;
        }
        start = end + 1;
    }
    return true;
}
