#include "ftp/ServerText.h"

#include "platform/TextBytes.h"

// Servers send the same encodings as the program's own files, so the same reading applies.
wxString ServerText(const std::string& bytes) { return platform::TextFromBytes(bytes); }
