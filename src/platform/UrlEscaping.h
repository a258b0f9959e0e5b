#pragma once
// Escaping helpers for the web and FTP addresses the installer builds. Pure functions of their
// argument: safe to call from any thread. Texts are handled as their UTF-8 bytes.
#include <wx/string.h>

// Every byte except an ASCII letter or digit becomes "%" and two upper-case hex digits (used for
// user names and passwords inside URLs and for path parts placed in web addresses).
wxString EscapeURLPart(const wxString& text);

// Each blank becomes "%20"; nothing else changes.
wxString EncodeSpaces(const wxString& text);

// Query values for the helper scripts: letters, digits and ":/.?=_-$(){}~&" are kept, a blank
// becomes "+", any other byte "%" and two upper-case hex digits.
wxString EncodeQueryValue(const wxString& text);

// Removes from both ends every character that is a blank or not printable (the web address the
// user typed).
wxString Trim(const wxString& text);

// The address without a "user:password@" part after the scheme: the form in which an address
// may be logged, shown or opened in a browser. Addresses without credentials come back as given.
wxString StripCredentials(const wxString& url);
