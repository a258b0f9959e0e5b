#pragma once
// Extracts section 3 (the localised files, a gzip tar whose entries lie under "locale-files/")
// into the driver's folder at start-up, on the main thread.
#include "package/LocaleFolderList.h"

#include <wx/string.h>

#include <cstdint>

class LogSink;

// Writes every file entry of the section below folder + "locale-files/" and appends the locale
// folder names to locales. What an earlier extraction left there goes first (a link there is
// removed, never followed), so only this package's files are found. An entry whose name is absolute, holds a ".." part or lies
// outside "locale-files/" is refused: logged (when log is given) and not written. False when the
// old files cannot be removed, a tar section is already open, the section cannot be opened or a
// file cannot be written.
bool ExtractLocalisedFiles(const wxString& path, int32_t offset, int32_t size, const wxString& folder,
                           LocaleFolderList& locales, LogSink* log);
