#pragma once
// A server path made fit for the path part of an FTP URL: every byte of its UTF-8 form except
// ASCII letters, digits, "-", ".", "_", "~" and "/" becomes "%" and two upper-case hex digits,
// so that names with blanks, "#" or "?" reach the server unchanged. Commands (MKD, DELE, SITE)
// take the path as it is. Pure function, any thread.
#include <wx/string.h>

wxString URLPath(const wxString& path);
