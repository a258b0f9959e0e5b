#pragma once
// Texts that arrive from a server as bytes (reply lines, listing names, script answers): UTF-8
// when they are valid UTF-8, otherwise read as Latin-1 so that no byte is lost. Any thread.
#include <wx/string.h>

#include <string>

wxString ServerText(const std::string& bytes);

// One reply line of a server for a log line or a message: its line end (CR LF, or whatever mix
// of them ends it) dropped, the rest read as ServerText with control characters escaped
// (EscapeForLog).
wxString ServerReplyLine(const std::string& bytes);
