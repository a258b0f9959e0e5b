#include "ftp/ServerText.h"

#include "platform/LogEscaping.h"
#include "platform/TextBytes.h"

// Servers send the same encodings as the program's own files, so the same reading applies.
wxString ServerText(const std::string& bytes) { return platform::TextFromBytes(bytes); }

wxString ServerReplyLine(const std::string& bytes)
{
    const size_t end = bytes.find_last_not_of("\r\n");
    return EscapeForLog(ServerText(end == std::string::npos ? std::string() : bytes.substr(0, end + 1)));
}
