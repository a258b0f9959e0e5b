/*
 * Turns a pre-fill file into location settings. ReadPrefillFile reads the whole file and
 * ApplyPrefill cuts the text into the pieces a fixed line buffer would yield. ApplyLine then sets
 * at most one known field per piece. The file is deleted only after a read that ended without
 * error.
 */
#include "state/PrefillFile.h"

#include "platform/TextBytes.h"

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/log.h>

namespace {

// Pieces as a 1024-byte line buffer reads them: up to and including "\n", at most 1023 bytes.
std::vector<std::string> Pieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = (end == std::string::npos) ? text.size() : end + 1;
        // A break-free run of 2500 bytes becomes pieces of 1023, 1023 and 454 bytes. Each piece is
        // applied as a line of its own, so the text of a later piece, up to its first blank, is
        // taken as a key.
        if (end - pos > 1023) end = pos + 1023;
        pieces.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return pieces;
}

void ApplyLine(const std::string& line, engine_settings& settings)
{
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return;
    const std::string key = line.substr(0, blank);
    // The piece still ends in "\n" (and "\r" for CRLF files); trimming strips them with the other
    // white space, so values never carry the line break.
    const wxString value = platform::TextFromBytes(line.substr(blank + 1)).Trim(true).Trim(false);
    if (key == "ftp-host")
        settings.ftp_host = value;
    else if (key == "ftp-user")
        settings.ftp_user = value;
    else if (key == "ftp-dir")
        settings.ftp_dir = value;
    else if (key == "http-url")
        settings.http_url = value;
    else if (key == "local-dir")
        settings.local_dir = value;
}

}  // namespace

void ApplyPrefill(const std::string& text, engine_settings& settings)
{
    for (const std::string& piece : Pieces(text)) ApplyLine(piece, settings);
    settings.ftp_password.clear();
}

bool ReadPrefillFile(const wxString& path, engine_settings& settings)
{
    wxLogNull quiet;  // a missing file is a normal case, not a message box
    std::string text;
    bool read = false;
    {
        wxFFile file(path, "rb");
        if (file.IsOpened()) {
            char buffer[8192];
            size_t n;
            while ((n = file.Read(buffer, sizeof buffer)) > 0) text.append(buffer, n);
            read = !file.Error();
        }
    }
    ApplyPrefill(text, settings);
    if (read) wxRemoveFile(path);
    return read;
}
