#pragma once
// Text from outside the program (names in an archive or a listing, a server's reply, a script's
// answer) on its way into a log line or a one-line message. Every log message starts with a time
// stamp on a line of its own, so a line break inside such a text would forge a line that the
// program never wrote, and an escape sequence would drive the terminal of whoever reads the log
// there. Pure function, any thread.
#include <wx/string.h>

// Control characters (below U+0020, U+007F and U+0080 to U+009F) as "\n", "\r", "\t" or "\x" and
// two lower-case hex digits ("\x1b"); everything else, backslashes included, as it is: the log is
// read by people, for whom a path keeps its own spelling.
wxString EscapeForLog(const wxString& text);
