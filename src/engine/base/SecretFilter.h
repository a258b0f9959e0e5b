#pragma once
// The one filter for what the core hands a front end: every copy of a password (as typed or
// URL-escaped) becomes "****". Server replies and libcurl's words may quote what was sent, and
// a front end shows and logs them as they come. Pure functions; any thread.
#include <wx/string.h>

struct install_settings;

namespace secretfilter {

// Passwords shorter than this are left alone: they would mask ordinary words of the message,
// and no reply quotes them anyway.
constexpr size_t kShortestHidden = 4;

// text with every copy of password, and of its URL-escaped form, masked, unless the password is
// shorter than kShortestHidden.
wxString HidePassword(const wxString& text, const wxString& password);

// text with the FTP and the web server password and the SSH key's passphrase of settings
// masked: the form in which a message reaches a front end.
wxString Shown(const wxString& text, const install_settings& settings);

}  // namespace secretfilter
